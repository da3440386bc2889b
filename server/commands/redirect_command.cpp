/*
 * Puts a balancer over the --node servers behind an HttpServer that answers redirects and status
 * pages. Run goes straight through: block the signals, resolve the listen address, build the
 * handlers, listen, wait, stop. The handlers refer to Run's locals, so server is declared after
 * them: it is destroyed first, and its destructor joins the threads that call them.
 */
#include "server/commands/redirect_command.h"

#include "server/http/http_server.h"
#include "server/node/front_wiring.h"
#include "server/service/service_answer.h"

namespace klyra::server {

RedirectCommand::RedirectCommand(CLI::App& app) {
  command_ =
      app.add_subcommand("redirect", "serve only the redirector, in front of several servers");
  command_
      ->add_option("--listen", listen_,
                   "HOST[:PORT] to listen on: an address, a host name or [IPv6] (port 0: any)")
      ->check(AddressCheck(PortZero::kAllowed))
      ->capture_default_str();
  // Each --node takes one value, so several servers need the option repeated. Port 0 is refused
  // because no client could connect to it.
  command_->add_option("--node", nodes_, "a server to hand out (repeatable)")
      ->check(AddressCheck(PortZero::kRefused))
      ->type_name("HOST[:PORT]")
      ->allow_extra_args(false)
      ->required();
  command_
      ->add_option("--health-ms", healthMs_,
                   "health-check every server this often, in ms (0: never)")
      ->capture_default_str();
  command_->add_option("--threads", threads_, "worker threads")
      ->check(ThreadCount(1))
      ->capture_default_str();
  log_.AddTo(*command_);
}

int RedirectCommand::Run() {
  const sigset_t signals = BlockStopSignals();
  const HostPort address = RequireListenAddress(listen_);
  RequestLog log = log_.MakeLog();
  const std::vector<HostPort> nodes = HostPorts(nodes_);
  const Balancer balancer = MakeBalancer(nodes, healthMs_, log);
  ServerMetrics metrics;
  RecentIdentifications recent(0);
  StatusSources sources;
  sources.nodes = [&balancer, &nodes] { return NodesOf(balancer, nodes); };
  const StatusEndpoints status(sources, metrics, recent);

  HttpHandlers handlers;
  // The HTTP status is still 200; the error is in the XML body. handlers.internal stays empty, so
  // a POST below /internal/ gets 404.
  handlers.identify = [](const std::string&, ExchangeRecord& record) {
    record.outcome = Outcome::kBadRequest;
    return ErrorAnswer(ServiceCode::kBadRequest,
                       "this is a redirector: ask it for a server, then POST to that server");
  };
  // Called on the server's I/O workers, possibly several at once, so a slow answer here would hold
  // up other connections.
  handlers.redirect = [&](const std::string& clientId) {
    return balancer.redirector->AnswerBody(clientId);
  };
  handlers.page = [&status](const std::string& target) { return status.Page(target); };
  handlers.answered = RequestObserver(metrics, recent, log);
  handlers.log = log.Sink(LogLevel::kWarn);
  HttpServer server(address.host, address.port, handlers);
  server.Start(static_cast<int>(WorkerThreads(threads_)));
  // With port 0 in --listen only the bound socket knows the real port, hence server.Port().
  log.Announce("redirector listening on " + ShownAddress({address.host, server.Port()}) + " for " +
               std::to_string(nodes.size()) + " servers");

  WaitForStop(signals, log);
  server.Stop();
  return 0;
}

}  // namespace klyra::server
