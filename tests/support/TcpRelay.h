#pragma once
// A TCP relay on 127.0.0.1 between a client and a host port, on the thread
// that makes it: it can refuse connections (its port closed), cut the links
// it carries, and stall them (bytes held, then passed on in order), as a
// network that stops carrying and later carries again.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>
#include <vector>

class TcpRelay : public QObject {
 public:
  // Reserves a free port; the relay listens only once open() is called.
  explicit TcpRelay(quint16 hostPort, QObject *parent = nullptr);
  ~TcpRelay() override;

  quint16 port() const { return port_; }
  // Starts answering on port(); false when the port cannot be bound.
  bool open();
  // Stops answering: new connections are refused; the links stay.
  void refuse();
  // Ends every link on both sides.
  void cutLinks();
  // What a stall holds: the host's bytes to the client, the client's to the
  // host, or both ways.
  enum class Stall { None, ToClient, ToHost, BothWays };
  // Held bytes go on, in order, once the stall ends.
  void setStall(Stall stall);
  // Links made so far, and those still carried.
  int linksMade() const { return linksMade_; }
  int linksOpen() const { return int(links_.size()); }
  // Bytes the client sent that a stall holds.
  qint64 heldTowardsHost() const;
  // Bytes of the host's that a stall holds.
  qint64 heldTowardsClient() const;

 private:
  struct Link {
    QPointer<QTcpSocket> client, host;
    QByteArray toClient, toHost;  // held while stalled
  };
  void accept();
  void flush(Link &link);

  quint16 hostPort_;
  quint16 port_ = 0;
  QTcpServer server_;
  Stall stall_ = Stall::None;
  int linksMade_ = 0;
  std::vector<std::shared_ptr<Link>> links_;
};
