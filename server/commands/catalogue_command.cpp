/*
 * Declares the catalogue's management commands on the command line and runs the one that was
 * parsed. The constructor ties each option to a member, parsing fills those members, and RunChosen
 * passes them to the function that does the work. Several commands share a member, such as db_ or
 * songId_, so the values mean something only together with the command chosen.
 */
#include "server/commands/catalogue_command.h"

#include <iostream>

#include "server/import/catalogue_commands.h"
#include "server/ops/cluster_stats.h"
#include "server/ops/node_stats.h"

namespace klyra::server {

// The app keeps pointers to these members, so this object must stay where it is until parsing is
// over.
CatalogueCommands::CatalogueCommands(CLI::App& app) {
  const auto addDb = [this](CLI::App* command) {
    command->add_option("--db", db_, "catalogue file or postgresql:// URI")->capture_default_str();
  };
  list_ = app.add_subcommand("list", "list the catalogue's songs");
  addDb(list_);
  list_->add_flag("--json", json_, "one JSON array of songs");
  stats_ = app.add_subcommand("stats", "show the catalogue's size, or a running node's shards");
  addDb(stats_);
  stats_->add_flag("--json", json_, "one JSON object");
  // The address is checked while parsing, so a bad one is reported as a usage error before
  // RunChosen converts it.
  stats_
      ->add_option("--node", statsNode_,
                   "HOST[:PORT] of a running node: its readiness, shards and peers instead")
      ->check(AddressCheck(PortZero::kRefused));
  stats_->add_flag("--cluster", statsCluster_,
                   "the members of the cluster on the PostgreSQL catalogue of --db, with their "
                   "shards, readiness and leases, instead");

  CLI::App* clients = app.add_subcommand("clients", "the client ids' upload rights");
  // "clients" alone is refused by the parser, so RunChosen needs no case for it.
  clients->require_subcommand(1);
  clientsAdd_ = clients->add_subcommand("add", "list a client id, allowed to upload or not");
  addDb(clientsAdd_);
  // Not required: left out, clientId_ stays empty and AddClientCommand receives it so.
  clientsAdd_->add_option("ID", clientId_,
                          "client id (none with --upload: a new random one, shown only once)");
  clientsAdd_->add_flag("--upload", mayUpload_, "the client id may upload");
  clientsList_ = clients->add_subcommand("list", "show the listed client ids");
  addDb(clientsList_);
  clientsList_->add_flag("--json", json_, "one JSON array of client ids and their rights");
  clientsRemove_ =
      clients->add_subcommand("remove", "unlist a client id: it then follows --open-uploads");
  addDb(clientsRemove_);
  clientsRemove_->add_option("ID", clientId_, "client id")->required();

  remove_ = app.add_subcommand("remove", "remove a song with its recordings and album places");
  addDb(remove_);
  remove_->add_option("SONGID", songId_, "song number")->required();
  retag_ = app.add_subcommand("retag", "change a song's title or artist");
  addDb(retag_);
  retag_->add_option("SONGID", songId_, "song number")->required();
  // Both are optionals, so a title left out (nullopt) differs from one given as "".
  retag_->add_option("--title", title_, "new title");
  retag_->add_option("--artist", artist_, "new artist");

  export_ =
      app.add_subcommand("export", "write the whole catalogue to a portable dump (JSON lines)");
  addDb(export_);
  export_->add_option("FILE", file_, "dump to write, - for standard output")->required();
  importDump_ =
      app.add_subcommand("import-catalogue", "fill an empty catalogue from a dump, song ids kept");
  addDb(importDump_);
  importDump_->add_option("FILE", file_, "dump to read, - for standard input")->required();
}

std::optional<int> CatalogueCommands::RunChosen() {
  if (list_->parsed()) return ListSongsCommand(db_, json_, std::cout);
  // The order decides between the forms of stats: --node wins over --cluster, and either wins over
  // the plain totals. With --node, db_ is not used.
  if (stats_->parsed() && !statsNode_.empty()) {
    return NodeStatsCommand(RequireHostPort(statsNode_), json_, std::cout);
  }
  if (stats_->parsed() && statsCluster_) return ClusterStatsCommand(db_, json_, std::cout);
  if (stats_->parsed()) return StatsCommand(db_, json_, std::cout);
  if (clientsAdd_->parsed()) return AddClientCommand(db_, clientId_, mayUpload_, std::cout);
  if (clientsList_->parsed()) return ListClientsCommand(db_, json_, std::cout);
  if (clientsRemove_->parsed()) return RemoveClientCommand(db_, clientId_, std::cout);
  if (remove_->parsed()) return RemoveSongCommand(db_, songId_, std::cout);
  if (retag_->parsed()) return RetagSongCommand(db_, songId_, title_, artist_, std::cout);
  // With "-" as FILE standard output carries the dump itself, so std::cerr is passed as a second
  // stream.
  if (export_->parsed()) return ExportCommand(db_, file_, std::cout, std::cerr);
  if (importDump_->parsed()) return ImportDumpCommand(db_, file_, std::cin, std::cout);
  // Distinct from status 0, which means that a command ran and succeeded.
  return std::nullopt;
}

}  // namespace klyra::server
