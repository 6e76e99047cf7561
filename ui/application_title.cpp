/*
 * Converts between QString and the UTF-16 strings design::application_title works on, lending it
 * Qt's lower-casing; the cutting rule stays there.
 */
#include "ui/application_title.h"

#include <string>

#include "ui/behaviour/form_design.h"

namespace tarvelo {

QString application_title(const QString& executable_file_name) {
  return QString::fromStdU16String(design::application_title(
      executable_file_name.toStdU16String(), [](const std::u16string& text) {
        return QString::fromStdU16String(text).toLower().toStdU16String();
      }));
}

}  // namespace tarvelo
