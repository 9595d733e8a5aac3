-- Each client id belongs to the account that first sent a batch under it
-- (empty: the server's own flows); the batches of another account under it
-- are refused. Ids used before have no owner yet: their next batch binds them.
ALTER TABLE docdb_clients ADD COLUMN owner text;
