#pragma once

#include <QIcon>

namespace vod {

// The images of the front end, drawn here so that they look the same on every desktop, with or
// without an icon theme.
enum class TIconKind {
  SourceDatabase,
  TargetDatabase,
  TablesFolder,
  ViewsFolder,
  CollectionsFolder,
  Table,
  View,
  Collection,
  Logon,
  Logoff,
  Import,
  Query,
  Session,
  TaskList,
  Refresh,
  Drop,
  Information,
};

QIcon AppIcon(TIconKind kind);

}  // namespace vod
