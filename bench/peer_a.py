#!/usr/bin/python3
"""Peer A: the do-it-yourself migration most users write. psycopg2 reads the table through a
server-side cursor, every row becomes a dict (values turned into what BSON can hold), and pymongo
inserts them with insert_many in batches of 1,000.

    peer_a.py <table> <collection>

Connection from VOD_PG_HOST, VOD_PG_PORT, VOD_PG_DATABASE, VOD_PG_USER, VOD_PG_PASSWORD and
VOD_MONGO_HOST, VOD_MONGO_PORT, VOD_MONGO_DATABASE (VOD_MONGO_USER, VOD_MONGO_PASSWORD,
VOD_MONGO_AUTHDB when the server wants a logon). Prints the number of rows inserted."""

import datetime
import decimal
import os
import sys

import psycopg2
import psycopg2.sql
import pymongo

BATCH = 1000


def bson_value(value):
    """What a hand-written migration does to the values BSON cannot hold as they come."""
    if isinstance(value, decimal.Decimal):
        return float(value)
    if isinstance(value, datetime.datetime):
        return value
    if isinstance(value, datetime.date):
        return datetime.datetime(value.year, value.month, value.day)
    if isinstance(value, datetime.time):
        return value.isoformat()
    if isinstance(value, memoryview):
        return bytes(value)
    return value


def documents(cursor):
    names = None
    for row in cursor:
        if names is None:
            names = [d.name for d in cursor.description]
        yield {name: bson_value(v) for name, v in zip(names, row) if v is not None}


def table_identifier(name):
    """"schema.table" or "table" as a quoted SQL identifier."""
    return psycopg2.sql.Identifier(*name.split(".", 1))


def pg_connect():
    e = os.environ
    return psycopg2.connect(host=e["VOD_PG_HOST"], port=int(e["VOD_PG_PORT"]),
                            dbname=e["VOD_PG_DATABASE"], user=e["VOD_PG_USER"],
                            password=e["VOD_PG_PASSWORD"])


def mongo_connect():
    e = os.environ
    kwargs = {}
    if e.get("VOD_MONGO_USER"):
        kwargs = dict(username=e["VOD_MONGO_USER"], password=e.get("VOD_MONGO_PASSWORD", ""),
                      authSource=e.get("VOD_MONGO_AUTHDB") or e["VOD_MONGO_DATABASE"])
    return pymongo.MongoClient(e["VOD_MONGO_HOST"], int(e["VOD_MONGO_PORT"]), **kwargs)


def main():
    table, collection_name = sys.argv[1], sys.argv[2]
    pg = pg_connect()
    client = mongo_connect()
    collection = client[os.environ["VOD_MONGO_DATABASE"]][collection_name]
    total = 0
    with pg:
        with pg.cursor(name="peer_a") as cursor:  # server-side cursor
            cursor.itersize = BATCH
            cursor.execute(psycopg2.sql.SQL("SELECT * FROM {}").format(table_identifier(table)))
            batch = []
            for document in documents(cursor):
                batch.append(document)
                if len(batch) == BATCH:
                    collection.insert_many(batch)
                    total += len(batch)
                    batch = []
            if batch:
                collection.insert_many(batch)
                total += len(batch)
    pg.close()
    client.close()
    print(total)


if __name__ == "__main__":
    main()
