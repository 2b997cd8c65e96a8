#pragma once

#include <functional>
#include <memory>

#include "wizard/control/DataConvertController.h"
#include "wizard/control/Packages.h"

namespace vod {

class TBatchOutputer;
class TConvertSession;
class TConvertSessionExecutor;
class TProgressConvertOutputer;

// Runs the session of the output page: the progress outputer shows the run's lines in
// "memOutput" and its progress on "pbConvert" and the labels, and writes the lines into the
// session's log file. The run goes on the thread of the services' run runner: the window keeps
// repainting, and what the run shows reaches the controls through their thread-safe views.
class TConvertSessionExecuteController : public TDataConvertController {
 public:
  TConvertSessionExecuteController();
  ~TConvertSessionExecuteController() override;
  void CreateView() override;

  // Runs the session unless the source database is no longer logged on; done runs on the
  // owner's thread when the run is over (also when it did not start).
  void Run(std::function<void()> done);
  // Asks the run to end after the current row (any thread).
  void Stop();
  bool Running() const { return running_; }

  // The session it runs (not owned; it is no option model).
  void SetSession(TConvertSession* session) { session_ = session; }
  TConvertSession& Session() const;
  TProgressConvertOutputer& Outputer() const { return *outputer_; }
  TConvertExecuteUIPackage& Parts() const;
  // The executor of the last run (null before the first).
  TConvertSessionExecutor* Executor() const { return executor_.get(); }

 protected:
  // The batch outputer of sessions of many items (none here).
  virtual TBatchOutputer* BatchOutputer() { return nullptr; }
  TConvertSession* session_ = nullptr;

 private:
  std::unique_ptr<TProgressConvertOutputer> outputer_;
  std::unique_ptr<TConvertSessionExecutor> executor_;
  bool running_ = false;
};

// Many items: a batch outputer follows the items, in the item map page's grid when the wizard
// has one, else on "pbBatch" and its labels with the plural word of the source set.
class TNItemConvertSessionExecuteController : public TConvertSessionExecuteController {
 public:
  TNItemConvertSessionExecuteController();
  ~TNItemConvertSessionExecuteController() override;
  void CreateView() override;

 protected:
  TBatchOutputer* BatchOutputer() override { return batch_.get(); }

 private:
  std::unique_ptr<TBatchOutputer> batch_;
};

}  // namespace vod
