#include "TcpRelay.h"

#include <QFile>
#include <QHostAddress>
#include <QRandomGenerator>
#include <algorithm>

namespace {

// The lowest port the system hands out for the local ends of outgoing
// connections.
quint16 firstEphemeralPort() {
  QFile f(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
  bool ok = false;
  const int first = f.open(QIODevice::ReadOnly) ? f.readAll().simplified().split(' ').value(0).toInt(&ok) : 0;
  return ok && first > 1024 ? quint16(first) : quint16(32768);
}

}  // namespace

TcpRelay::TcpRelay(quint16 hostPort, QObject *parent) : QObject(parent), hostPort_(hostPort) {
  // A port that was just free: nothing answers on it until open(). It lies
  // below the ports the system gives outgoing connections, which take a
  // free one of theirs meanwhile (thousands at once on a busy test machine)
  // and would leave open() none to listen on.
  const quint16 below = firstEphemeralPort();
  const quint16 floor = below > 12000 ? quint16(below - 10000) : quint16(1025);
  QTcpServer probe;
  for (int tries = 0; tries < 200 && port_ == 0; ++tries) {
    const auto candidate = quint16(floor + QRandomGenerator::global()->bounded(int(below - floor)));
    if (probe.listen(QHostAddress::LocalHost, candidate)) port_ = probe.serverPort();
    probe.close();
  }
  if (port_ == 0 && probe.listen(QHostAddress::LocalHost, 0)) port_ = probe.serverPort();
  probe.close();
  QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
}

TcpRelay::~TcpRelay() {
  server_.close();
  cutLinks();
}

bool TcpRelay::open() {
  if (server_.isListening()) return true;
  return port_ != 0 && server_.listen(QHostAddress::LocalHost, port_);
}

void TcpRelay::refuse() { server_.close(); }

void TcpRelay::cutLinks() {
  auto links = std::move(links_);
  links_.clear();
  for (const auto &l : links) {
    if (l->client) l->client->abort();
    if (l->host) l->host->abort();
    if (l->client) l->client->deleteLater();
    if (l->host) l->host->deleteLater();
  }
}

qint64 TcpRelay::heldTowardsHost() const {
  qint64 n = 0;
  for (const auto &l : links_) n += l->toHost.size();
  return n;
}

qint64 TcpRelay::heldTowardsClient() const {
  qint64 n = 0;
  for (const auto &l : links_) n += l->toClient.size();
  return n;
}

void TcpRelay::setStall(Stall stall) {
  stall_ = stall;
  for (const auto &l : links_) flush(*l);
}

void TcpRelay::flush(Link &link) {
  const bool toClientFlows = stall_ == Stall::None || stall_ == Stall::ToHost;
  const bool toHostFlows = stall_ == Stall::None || stall_ == Stall::ToClient;
  if (toClientFlows && !link.toClient.isEmpty() && link.client) {
    link.client->write(link.toClient);
    link.toClient.clear();
  }
  if (toHostFlows && !link.toHost.isEmpty() && link.host &&
      link.host->state() == QAbstractSocket::ConnectedState) {
    link.host->write(link.toHost);
    link.toHost.clear();
  }
}

void TcpRelay::accept() {
  while (QTcpSocket *client = server_.nextPendingConnection()) {
    ++linksMade_;
    auto link = std::make_shared<Link>();
    link->client = client;
    auto *host = new QTcpSocket(this);
    link->host = host;
    std::weak_ptr<Link> weak = link;
    // What the client sends before the host answers waits with the held bytes.
    auto toHost = [this, weak] {
      auto l = weak.lock();
      if (!l || !l->client) return;
      l->toHost += l->client->readAll();
      flush(*l);
    };
    QObject::connect(host, &QTcpSocket::connected, this, toHost);
    QObject::connect(client, &QTcpSocket::readyRead, this, toHost);
    QObject::connect(host, &QTcpSocket::readyRead, this, [this, weak] {
      auto l = weak.lock();
      if (!l || !l->host) return;
      l->toClient += l->host->readAll();
      flush(*l);
    });
    // Either side ending ends the link.
    auto end = [this, weak] {
      auto l = weak.lock();
      if (!l) return;
      if (l->client) l->client->disconnectFromHost();
      if (l->host) l->host->disconnectFromHost();
      links_.erase(std::remove(links_.begin(), links_.end(), l), links_.end());
    };
    QObject::connect(client, &QTcpSocket::disconnected, this, end);
    QObject::connect(host, &QTcpSocket::disconnected, this, end);
    links_.push_back(link);
    host->connectToHost(QHostAddress::LocalHost, hostPort_);
  }
}
