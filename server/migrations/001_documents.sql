-- The document database: documents, the index of their fields, the batches
-- each client had applied, and the log of changes the replicas pass on.

-- The version of the last commit; its row lock orders the commits of every replica.
CREATE TABLE docdb_state (
  id integer PRIMARY KEY CHECK (id = 1),
  version bigint NOT NULL
);
INSERT INTO docdb_state VALUES (1, 0);

CREATE TABLE documents (
  path bytea PRIMARY KEY,        -- the document's canonical path
  collection bytea NOT NULL,     -- its collection's canonical path
  doc_id bytea NOT NULL,
  body bytea NOT NULL,           -- the stored document (wire format)
  version bigint NOT NULL
);
CREATE INDEX documents_by_collection ON documents (collection, doc_id);

-- One row per field value a query can filter on: top-level and nested
-- fields (names joined by a zero byte), arrays once whole and once per
-- element. kind is the type class of the value's ordering; numbers,
-- timestamps, flags and latitudes are in num, texts, bytes and references in txt.
CREATE TABLE document_fields (
  path bytea NOT NULL,
  collection bytea NOT NULL,
  field bytea NOT NULL,
  element boolean NOT NULL,
  kind smallint NOT NULL,
  num double precision,
  txt bytea
);
CREATE INDEX document_fields_num ON document_fields (collection, field, kind, num);
CREATE INDEX document_fields_txt ON document_fields (collection, field, kind, txt);
CREATE INDEX document_fields_by_path ON document_fields (path);

-- The highest batch each client had applied or refused, and the refusals.
CREATE TABLE docdb_clients (
  client_id text PRIMARY KEY,
  batch_id bigint NOT NULL
);
CREATE TABLE docdb_refusals (
  client_id text NOT NULL,
  batch_id bigint NOT NULL,
  code integer NOT NULL,
  message text NOT NULL,
  PRIMARY KEY (client_id, batch_id)
);

-- Each commit's changes, for the listeners of every replica (NOTIFY says a
-- new one is there); old entries are dropped.
CREATE TABLE docdb_changes (
  version bigint PRIMARY KEY,
  origin text NOT NULL,
  event bytea NOT NULL,
  created timestamptz NOT NULL DEFAULT now()
);
