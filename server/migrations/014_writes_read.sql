-- Accounts whose writes another account read (a watch stream was sent a
-- change committed by one of their clients), and when that was first
-- recorded. Accounts from before count as read before: an upgrade moves
-- nobody's place on a full port.
CREATE TABLE account_reads (
  account bytea PRIMARY KEY,
  first_read timestamptz NOT NULL DEFAULT now()
);
INSERT INTO account_reads (account, first_read)
  SELECT DISTINCT txt, '-infinity'::timestamptz FROM document_fields
  WHERE collection = 'users' AND field = 'firebaseUserId' AND NOT element AND kind = 4 AND txt <> ''::bytea;
