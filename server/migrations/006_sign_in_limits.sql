-- Failed sign-in attempts, shared by every replica: per account and caller
-- address together, per caller address, per phone number (platform/identity's
-- FailureLimiter keys), with the attempts under way and the wait they earned.
CREATE TABLE sign_in_limits (
  key text PRIMARY KEY,
  failures integer NOT NULL DEFAULT 0,
  under_way integer NOT NULL DEFAULT 0,
  blocked_until bigint NOT NULL DEFAULT 0,   -- milliseconds since 1970
  last_failure bigint NOT NULL DEFAULT 0,
  touched bigint NOT NULL DEFAULT 0          -- when under_way last changed
);
