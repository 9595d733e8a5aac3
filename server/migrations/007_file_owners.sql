-- Who stored each file, for the limit of stored bytes per account (files
-- stored before have no owner and count for nobody).
ALTER TABLE file_objects ADD COLUMN owner text;
CREATE INDEX file_objects_by_owner ON file_objects (owner);
