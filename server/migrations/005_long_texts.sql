-- A btree row holds at most 2,704 bytes, and any text, bytes or reference a
-- document takes may be longer: the index keeps each value's first 1,024
-- bytes (DocumentStorage's kTextKeyBytes), which orders and matches as the
-- whole does, and the queries test the whole value against the row.
DROP INDEX document_fields_txt;
CREATE INDEX document_fields_txt ON document_fields (collection, field, kind, substring(txt from 1 for 1024));
