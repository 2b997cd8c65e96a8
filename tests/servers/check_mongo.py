#!/usr/bin/python3
"""FerretDB answers pymongo: SCRAM authentication as the test user against "admin", creating a
second user who then inserts and reads back a document, a wrong password refused, and the
instance without authentication."""
import os
import secrets
import sys

import pymongo
from pymongo.errors import OperationFailure

NAMES = ["VOD_TEST_MONGO_HOST", "VOD_TEST_MONGO_PORT", "VOD_TEST_MONGO_USER",
         "VOD_TEST_MONGO_PASSWORD", "VOD_TEST_MONGO_NOAUTH_PORT"]


def fail(text):
    print("FAIL: " + text, file=sys.stderr)
    sys.exit(1)


missing = [n for n in NAMES if not os.environ.get(n)]
if missing:
    fail(", ".join(missing) + " not set: run the tests through scripts/test.sh, which starts the servers")

host = os.environ["VOD_TEST_MONGO_HOST"]
port = int(os.environ["VOD_TEST_MONGO_PORT"])
user = os.environ["VOD_TEST_MONGO_USER"]
password = os.environ["VOD_TEST_MONGO_PASSWORD"]
noauth_port = int(os.environ["VOD_TEST_MONGO_NOAUTH_PORT"])
timeout = dict(serverSelectionTimeoutMS=10000, connectTimeoutMS=10000)


def client(p, **kw):
    return pymongo.MongoClient(host, p, **timeout, **kw)


suffix = secrets.token_hex(4)
dbname = "vod_servers_check_" + suffix
second = "vod_second_" + suffix
second_pw = secrets.token_hex(8)

for mechanism in ("SCRAM-SHA-1", "SCRAM-SHA-256"):
    admin = client(port, username=user, password=password, authSource="admin",
                   authMechanism=mechanism)
    status = admin.admin.command("connectionStatus")
    users = status["authInfo"]["authenticatedUsers"]
    if {"user": user, "db": "admin"} not in users:
        fail("%s: not authenticated as %s@admin: %r" % (mechanism, user, status))
    admin.close()

# Unauthenticated commands are refused by the instance with authentication.
try:
    client(port)[dbname].list_collection_names()
    fail("the instance with authentication answered without it")
except OperationFailure:
    pass

# A wrong password is refused.
try:
    client(port, username=user, password="wrong-" + password, authSource="admin").admin.command("ping")
    fail("a wrong password was accepted")
except OperationFailure:
    pass

admin = client(port, username=user, password=password, authSource="admin")
admin[dbname].command("createUser", second, pwd=second_pw, roles=[])
try:
    other = client(port, username=second, password=second_pw, authSource=dbname,
                   authMechanism="SCRAM-SHA-1")
    other[dbname].items.insert_one({"n": 1, "text": "grüße"})
    got = other[dbname].items.find_one({"n": 1}, {"_id": 0})
    if got != {"n": 1, "text": "grüße"}:
        fail("read back %r" % got)
    other.close()
finally:
    admin[dbname].command("dropUser", second)
    admin.drop_database(dbname)
    admin.close()

# The instance without authentication.
plain = client(noauth_port)
plain[dbname].items.insert_many([{"n": i} for i in range(3)])
count = plain[dbname].items.count_documents({})
plain.drop_database(dbname)
if count != 3:
    fail("instance without authentication counted %d documents, expected 3" % count)
print("FerretDB OK")
