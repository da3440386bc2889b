#include "server_fixture.h"

#include <boost/asio.hpp>

#include "net/url_encode.h"
#include "server/redirector.h"

namespace klyra::test {

std::string FormBody(const std::string& document) {
  return "request=" + UrlEncode(document.data(), document.size());
}

std::string Exchange(uint16_t port, const std::string& bytes) {
  namespace asio = boost::asio;
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  asio::write(socket, asio::buffer(bytes));
  std::string answer;
  char buffer[4096];
  boost::system::error_code error;
  for (;;) {
    const size_t read = socket.read_some(asio::buffer(buffer), error);
    answer.append(buffer, read);
    if (error) break;
  }
  return answer;
}

std::string BodyOf(const std::string& answer) {
  const size_t end = answer.find("\r\n\r\n");
  if (end == std::string::npos) return "";
  const size_t length = answer.find("Content-Length: ");
  if (length == std::string::npos || length > end) return "";
  const size_t bytes = std::stoul(answer.substr(length + 16));
  return answer.substr(end + 4, bytes);
}

std::string PostDocument(uint16_t port, const std::string& document) {
  const std::string body = FormBody(document);
  return BodyOf(
      Exchange(port,
               "POST /klyra HTTP/1.0\r\nContent-Type:application/x-www-form-urlencoded\r\n"
               "Content-Length:" +
                   std::to_string(body.size()) + "\r\n\r\n" + body));
}

std::string ElementText(const std::string& document, const std::string& name) {
  const std::string open = "<" + name + ">";
  const size_t start = document.find(open);
  if (start == std::string::npos) return "";
  const size_t end = document.find("</" + name + ">", start);
  return document.substr(start + open.size(), end - start - open.size());
}

ServedCatalogue::ServedCatalogue(const server::UploadRules& rules)
    : store_(server::OpenSqliteStore(dir_.File("catalogue.db"))),
      service_(std::make_unique<server::IdentificationService>(*store_, matcher_, nullptr, nullptr,
                                                               rules)) {
  server::HttpHandlers handlers;
  handlers.identify = [this](const std::string& body) { return service_->AnswerForm(body); };
  handlers.redirect = [this](const std::string& clientId) {
    return server::Redirector({{"127.0.0.1", Port()}}).AnswerBody(clientId);
  };
  server::HttpLimits limits;
  limits.bodyBytes = 4 * 1024 * 1024;
  limits.timeoutSeconds = 5;
  http_ = std::make_unique<server::HttpServer>("127.0.0.1", 0, handlers, limits);
  http_->Start(2);
}

ServedCatalogue::~ServedCatalogue() { http_->Stop(); }

}  // namespace klyra::test
