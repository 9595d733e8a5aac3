-- A commit sends everything after it takes the version in one round trip,
-- so the database works out what needs the version: the stored document's
-- version field (its last, field 4 as a varint) after the body the replica
-- encoded without one.
CREATE FUNCTION docdb_with_version(body bytea, version bigint) RETURNS bytea
LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
  out bytea := body || '\x20'::bytea;
  v bigint := version;
BEGIN
  WHILE v >= 128 LOOP
    out := out || set_byte('\x00'::bytea, 0, ((v & 127) | 128)::int);
    v := v >> 7;
  END LOOP;
  RETURN out || set_byte('\x00'::bytea, 0, v::int);
END $$;

-- Adds each holder's change to what it holds; a holder that grows past its
-- limit fails the statement (SQLSTATE TQ001, detail "<bytes> <holder>"), so
-- that nothing after it in the transaction runs.
CREATE FUNCTION docdb_charge_bytes(holders bytea[], deltas bytea[], per_account bigint, per_organisation bigint)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
  over record;
BEGIN
  WITH charged AS (
    INSERT INTO document_bytes AS t
      SELECT convert_from(h, 'UTF8'), convert_from(d, 'UTF8')::bigint FROM unnest(holders, deltas) u(h, d)
      ON CONFLICT (holder) DO UPDATE SET bytes = t.bytes + excluded.bytes
      RETURNING t.holder, t.bytes)
  SELECT c.holder, c.bytes INTO over
    FROM charged c JOIN unnest(holders, deltas) u(h, d) ON convert_from(u.h, 'UTF8') = c.holder
    WHERE convert_from(u.d, 'UTF8')::bigint > 0
      AND c.bytes > CASE WHEN c.holder LIKE 'a:%' THEN per_account ELSE per_organisation END
    LIMIT 1;
  IF FOUND THEN
    RAISE EXCEPTION 'documents over their byte limit' USING ERRCODE = 'TQ001', DETAIL = over.bytes::text || ' ' || over.holder;
  END IF;
END $$;
