-- The bytes of files being written, counted against their account's limit
-- until the file's row replaces them; a replica that stopped mid-write
-- leaves one, counted no longer after an hour.
CREATE TABLE file_reservations (
  id bigserial PRIMARY KEY,
  owner text NOT NULL,
  size bigint NOT NULL,
  created timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX file_reservations_by_owner ON file_reservations (owner);
