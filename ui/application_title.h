// The application title: the caption of the plain message dialog and of the error box.
#pragma once

#include <QString>

namespace tarvelo {

// The executable's file name (without folder) cut before its first full stop, with every
// character after the first in lower case: "TarveloMFD" gives "Tarvelomfd", "Abc.Def" "Abc".
QString application_title(const QString& executable_file_name);

}  // namespace tarvelo
