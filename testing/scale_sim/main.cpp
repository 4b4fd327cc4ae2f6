// oklavo_scale_sim: a network weighing scale on loopback for scripts/run and
// manual tries. It prints "listening <port>" once it accepts connections and
// takes commands on standard input, one a line:
//   weight <kg>    the weight on the plate (e.g. "weight 1.250")
//   stable | moving | overload
//   interval <ms>  continuous output period; 0 sends only in answer to ENQ
//   drop           drops the connected tills
//   quit
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>

#include "testing/scale_sim/simulated_scale.h"

using namespace oklavo::scale_sim;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  quint16 port = 5001;
  SimulatedScale scale;
  scale.setWeight(1.25);
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == QLatin1String("--port")) port = quint16(args[++i].toUInt());
    else if (args[i] == QLatin1String("--weight")) scale.setWeight(args[++i].toDouble());
    else if (args[i] == QLatin1String("--interval-ms")) scale.setInterval(args[++i].toInt());
  }
  TcpScaleServer server(scale);
  if (!server.listen(port)) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", unsigned(port));
    return 1;
  }
  std::printf("listening %u\n", unsigned(server.port()));
  std::fflush(stdout);

  QSocketNotifier input(0, QSocketNotifier::Read);
  QByteArray pending;
  auto run = [&](const QByteArray& line) {
    const QStringList words = QString::fromUtf8(line).simplified().split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty()) return;
    const QString& command = words[0];
    if (command == QLatin1String("weight") && words.size() > 1) scale.setWeight(words[1].toDouble());
    else if (command == QLatin1String("stable")) scale.setCondition(ScaleCondition::stable);
    else if (command == QLatin1String("moving")) scale.setCondition(ScaleCondition::moving);
    else if (command == QLatin1String("overload")) scale.setCondition(ScaleCondition::overload);
    else if (command == QLatin1String("interval") && words.size() > 1) scale.setInterval(words[1].toInt());
    else if (command == QLatin1String("drop")) server.dropClients();
    else if (command == QLatin1String("quit")) app.quit();
    else std::fprintf(stderr, "unknown command: %s\n", line.constData());
  };
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buffer[512];
    const ssize_t n = ::read(0, buffer, sizeof buffer);
    if (n <= 0) {
      input.setEnabled(false);
      return;
    }
    pending.append(buffer, qsizetype(n));
    qsizetype end;
    while ((end = pending.indexOf('\n')) >= 0) {
      const QByteArray line = pending.left(end);
      pending.remove(0, end + 1);
      run(line);
    }
  });
  return app.exec();
}
