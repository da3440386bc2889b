// The catalogue's tables in PostgreSQL and their versions. In: a connection
// to the catalogue database; out: its schema at the version this program
// knows. Migrations run in order, all pending ones in the caller's one
// transaction under an advisory lock, so nodes starting together neither
// race nor see half a schema; the table schema_versions lists what ran.
#pragma once

#include "server/postgres_connection.h"

namespace klyra::server {

constexpr int kCatalogueSchemaVersion = 1;

// Brings the schema to kCatalogueSchemaVersion inside an open transaction
// (PgPool::Write) and returns the version that was in force before (0 for an
// empty database). A database at a later version than this program knows
// raises StoreError.
int MigrateCatalogue(PgConnection& connection);

}  // namespace klyra::server
