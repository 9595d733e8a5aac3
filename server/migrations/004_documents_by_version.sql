-- What a collection's documents received after a commit: a client that was
-- away asks for those with a higher commit version.
CREATE INDEX documents_by_collection_version ON documents (collection, version);
