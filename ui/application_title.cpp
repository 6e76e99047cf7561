#include "ui/application_title.h"

namespace tarvelo {

QString application_title(const QString& executable_file_name) {
  const QString stem = executable_file_name.section(QLatin1Char('.'), 0, 0);
  if (stem.isEmpty()) return stem;
  return stem.left(1) + stem.mid(1).toLower();
}

}  // namespace tarvelo
