#pragma once

#include <QWidget>

#include "app/base/Exception.h"

namespace vod {

// A control of a form by its name; raises "Can not find '<name>' in '<form>'" when the form has
// no such control of that kind. Tests and the page packages of later windows find controls so.
template <class T>
T& FindControl(const QObject& form, const QString& name) {
  T* control = form.findChild<T*>(name);
  if (!control)
    throw Exception("Can not find '" + name.toStdString() + "' in '" +
                    form.objectName().toStdString() + "'");
  return *control;
}

}  // namespace vod
