#include "support/file_fixtures.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pictograve::testing {

TempFolder::TempFolder() : dir_(QDir::tempPath() + QStringLiteral("/pictograve-test-XXXXXX")) {}

QString TempFolder::file(const QString& relative) const { return path() + QLatin1Char('/') + relative; }

QString TempFolder::write(const QString& relative, const QByteArray& bytes) const {
  const QString target = file(relative);
  QDir().mkpath(QFileInfo(target).absolutePath());
  QFile out(target);
  if (out.open(QIODevice::WriteOnly)) out.write(bytes);
  return target;
}

QString TempFolder::makeFolder(const QString& relative) const {
  const QString target = file(relative);
  QDir().mkpath(target);
  return target;
}

QByteArray ReadBytes(const QString& path) {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) return {};
  return in.readAll();
}

void GiveUpRootFileOverrides() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) != 0) return;
  const unsigned dropped = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
  data[0].effective &= ~dropped;
  data[0].permitted &= ~dropped;
  data[0].inheritable &= ~dropped;
  syscall(SYS_capset, &header, data);
}

}  // namespace pictograve::testing
