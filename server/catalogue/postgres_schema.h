// The catalogue's tables in PostgreSQL and their versions. In: a connection
// inside a transaction; out: the schema at this program's version, pending
// migrations applied in order under an advisory lock (nodes may start
// together); the table schema_versions lists what ran.
#pragma once

#include "server/catalogue/postgres_connection.h"

namespace klyra::server {

constexpr int kCatalogueSchemaVersion = 3;

// The version in force (0 for an empty database), without changing anything.
int CatalogueSchemaVersion(PgConnection& connection);

// Brings the schema to kCatalogueSchemaVersion inside an open transaction
// (PgPool::Write) and returns the version that was in force before (0 for an
// empty database). A database at a later version than this program knows
// raises StoreError.
int MigrateCatalogue(PgConnection& connection);

}  // namespace klyra::server
