// The application title (design::application_title) of a file name as Qt holds it.
#pragma once

#include <QString>

namespace tarvelo {

QString application_title(const QString& executable_file_name);

}  // namespace tarvelo
