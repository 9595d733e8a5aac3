-- The bytes documents hold, for the limits per account and per organisation:
-- each document's size, the account that made it (documents made before
-- have none and count for nobody) and its organisation, and the sums.
ALTER TABLE documents ADD COLUMN bytes bigint NOT NULL DEFAULT 0;
ALTER TABLE documents ADD COLUMN owner text;
ALTER TABLE documents ADD COLUMN org text;
UPDATE documents SET bytes = octet_length(body);
UPDATE documents SET org = convert_from(substring(path from 15 for position('/' in substring(path from 15) || '/'::bytea) - 1), 'UTF8')
  WHERE substring(path from 1 for 14) = 'organizations/'::bytea;
UPDATE documents d SET org = convert_from(f.txt, 'UTF8')
  FROM document_fields f
  WHERE substring(d.path from 1 for 9) = 'projects/'::bytea
    AND f.path = substring(d.path from 1 for 8 + position('/' in substring(d.path from 10) || '/'::bytea))
    AND f.field = 'organizationId'::bytea AND NOT f.element AND f.kind = 4;
-- "a:<account>" and "o:<organisation>": what their documents hold together.
CREATE TABLE document_bytes (
  holder text PRIMARY KEY,
  bytes bigint NOT NULL
);
INSERT INTO document_bytes SELECT 'o:' || org, sum(bytes) FROM documents WHERE org IS NOT NULL AND org <> '' GROUP BY org;
