-- The identity service's records (accounts, the index of addresses, numbers
-- and federated identities, refresh-token and code digests), and the file
-- store's object metadata; the files' bytes lie under the data folder.

CREATE TABLE identity_records (
  key bytea PRIMARY KEY,
  value bytea NOT NULL
);

CREATE TABLE file_objects (
  path text PRIMARY KEY,
  content_type text NOT NULL,
  size bigint NOT NULL,
  updated timestamptz NOT NULL DEFAULT now()
);
