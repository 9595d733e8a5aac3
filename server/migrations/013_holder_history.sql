-- What a full port reads of a holder, as the server saw it (nothing a
-- client writes): when each document was first stored (an organisation
-- made before the last hours), and when each account first carried a
-- signed-in call. Documents and accounts from before are as old as any.
ALTER TABLE documents ADD COLUMN made timestamptz NOT NULL DEFAULT '-infinity';
ALTER TABLE documents ALTER COLUMN made SET DEFAULT now();
CREATE TABLE account_history (
  account bytea PRIMARY KEY,
  first_seen timestamptz NOT NULL DEFAULT now()
);
INSERT INTO account_history (account, first_seen)
  SELECT DISTINCT txt, '-infinity'::timestamptz FROM document_fields
  WHERE collection = 'users' AND field = 'firebaseUserId' AND NOT element AND kind = 4 AND txt <> ''::bytea;
