-- Accounts made (sign-ups, anonymous sign-ins) per caller network and in
-- all, shared by every replica: a bucket of tokens a key, refilled by the hour.
CREATE TABLE new_account_limits (
  key text PRIMARY KEY,
  tokens bigint NOT NULL,  -- thousandths of an account
  touched bigint NOT NULL   -- milliseconds since 1970
);
