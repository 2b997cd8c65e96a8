#!/usr/bin/python3
"""Prints the documents of a collection as pymongo reads them, one line per document in the
collection's natural order: every field as name=type:value, nested documents and arrays in braces
and brackets. Used by the writer tests to check what landed with a client of its own.

    dump_collection.py HOST PORT DATABASE COLLECTION
"""

import datetime
import sys

import pymongo
from bson.int64 import Int64
from bson.objectid import ObjectId


def show(value):
    if isinstance(value, bool):
        return "bool:%s" % value
    if isinstance(value, Int64):
        return "int64:%d" % value
    if isinstance(value, int):
        return "int32:%d" % value
    if isinstance(value, float):
        return "double:%r" % value
    if isinstance(value, datetime.datetime):
        return "date:" + value.strftime("%Y-%m-%dT%H:%M:%S.") + "%03d" % (value.microsecond // 1000)
    if isinstance(value, str):
        return "string:" + value.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r")
    if isinstance(value, ObjectId):
        return "objectId:" + str(value)
    if isinstance(value, dict):
        return "object:{" + ",".join("%s=%s" % (k, show(v)) for k, v in value.items()) + "}"
    if isinstance(value, list):
        return "array:[" + ",".join(show(v) for v in value) + "]"
    if value is None:
        return "null:"
    return type(value).__name__ + ":" + str(value)


def main():
    host, port, database, collection = sys.argv[1:5]
    client = pymongo.MongoClient(host, int(port), serverSelectionTimeoutMS=10000)
    for document in client[database][collection].find():
        print(" ".join("%s=%s" % (k, show(v)) for k, v in document.items() if k != "_id" or
                       not isinstance(v, ObjectId)))
    client.close()


if __name__ == "__main__":
    main()
