#!/usr/bin/python3
"""The ceiling: the fastest insert of ready-made documents that the server accepts. The rows of the
table are first turned into BSON documents in memory (the same values peer A writes); only then the
clock starts, and pymongo sends them with one unordered insert_many, which it splits into the
largest commands the server allows.

    ceiling.py <table> <collection>

Connection as for peer_a.py. Prints one line of JSON: documents, seconds of the insert alone."""

import json
import os
import sys
import time

import bson
from bson.raw_bson import RawBSONDocument

from peer_a import documents, mongo_connect, pg_connect, table_identifier
import psycopg2.sql


def main():
    table, collection_name = sys.argv[1], sys.argv[2]
    pg = pg_connect()
    ready = []
    with pg:
        with pg.cursor(name="ceiling") as cursor:
            cursor.itersize = 10000
            cursor.execute(psycopg2.sql.SQL("SELECT * FROM {}").format(table_identifier(table)))
            for document in documents(cursor):
                ready.append(RawBSONDocument(bson.BSON.encode(document)))
    pg.close()
    client = mongo_connect()
    collection = client[os.environ["VOD_MONGO_DATABASE"]][collection_name]
    collection.database.command("ping")
    start = time.perf_counter()
    collection.insert_many(ready, ordered=False)
    seconds = time.perf_counter() - start
    client.close()
    print(json.dumps({"documents": len(ready), "seconds": round(seconds, 3)}))


if __name__ == "__main__":
    main()
