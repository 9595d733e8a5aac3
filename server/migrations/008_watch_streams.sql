-- The watch streams each replica holds open per account, so that the limit
-- of streams per account holds over all replicas together. A replica that
-- has not been seen for a minute (killed, say) counts no longer, and its
-- rows go with it.
CREATE TABLE watch_replicas (
  replica text PRIMARY KEY,
  seen_at timestamptz NOT NULL DEFAULT now()
);
CREATE TABLE watch_streams (
  replica text NOT NULL REFERENCES watch_replicas ON DELETE CASCADE,
  account text NOT NULL,
  streams integer NOT NULL,
  PRIMARY KEY (account, replica)
);
