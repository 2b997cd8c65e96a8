#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/base/TextUtils.h"

namespace vod {

// The display controls that the outputers and progress monitors drive. The windowed front end
// binds its widgets to these interfaces; the engine never sees a widget.

// A colour value in blue-green-red byte order (0x0000FF is red).
using TColor = std::uint32_t;
inline constexpr TColor kColorRed = 0x0000FF;
inline constexpr TColor kColorBlue = 0xFF0000;
inline constexpr TColor kColorGreen = 0x008000;
inline constexpr TColor kColorPurple = 0x800080;
inline constexpr TColor kColorOlive = 0x008080;

class TProgressBarView {
 public:
  TProgressBarView() = default;
  TProgressBarView(const TProgressBarView&) = delete;
  TProgressBarView& operator=(const TProgressBarView&) = delete;
  virtual ~TProgressBarView() = default;
  virtual void SetMax(int max) = 0;
  virtual int Max() const = 0;
  virtual void SetPosition(int position) = 0;
  virtual int Position() const = 0;
};

class TLabelView {
 public:
  TLabelView() = default;
  TLabelView(const TLabelView&) = delete;
  TLabelView& operator=(const TLabelView&) = delete;
  virtual ~TLabelView() = default;
  virtual void SetText(const std::string& text) = 0;
  virtual std::string Text() const = 0;
  virtual void SetHint(const std::string& hint) = 0;
  virtual void SetShowHint(bool show) = 0;
  virtual void SetTextColor(TColor color) = 0;
};

// The log list of an execute page: one line per entry.
class TLogListView {
 public:
  TLogListView() = default;
  TLogListView(const TLogListView&) = delete;
  TLogListView& operator=(const TLogListView&) = delete;
  virtual ~TLogListView() = default;
  virtual void AddLine(const std::string& line) = 0;
  virtual void Clear() = 0;
};

// A grid with one row per item of a session.
class TItemGridView {
 public:
  enum class TColumnKind { Text, Button, List };
  // The text colour of a cell, or none for the grid's own colour.
  using TCellColor = std::function<std::optional<TColor>(int column, int row)>;

  TItemGridView() = default;
  TItemGridView(const TItemGridView&) = delete;
  TItemGridView& operator=(const TItemGridView&) = delete;
  virtual ~TItemGridView() = default;
  virtual int RowCount() const = 0;
  virtual int ColumnCount() const = 0;
  virtual TColumnKind ColumnKind(int column) const = 0;
  virtual std::string Cell(int column, int row) const = 0;
  virtual void SetCell(int column, int row, const std::string& text) = 0;
  // The choices of a list column.
  virtual TStringList Choices(int column) const = 0;
  virtual void AddChoice(int column, const std::string& choice) = 0;
  // Installs the colouring of the cells (an empty function restores the grid's own colours).
  virtual void SetCellColor(TCellColor colorOf) = 0;
};

}  // namespace vod
