// The Qt base of the front end: the job runner's threads, the tree model, the file filters.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <future>

#include "app/base/Exception.h"
#include "gui/GuiApplication.h"
#include "gui/ObjectTreeModel.h"
#include "gui/QtDialogFactory.h"
#include "gui/ThreadJobRunner.h"

namespace vod {

// A QtTest object whose private slots each run as one test.
class GuiBaseTest : public QObject {
  Q_OBJECT

 private slots:
  void jobsRunInOrderOnOneThreadAndReportOnTheOwners();
  void aQuestionFromAJobIsAnsweredOnTheOwnersThread();
  void stoppingAnswersAPendingQuestionNoAndDropsResults();
  void treeModelShowsThousandsOfObjectsWithoutItems();
  void fileFiltersBecomeQtFilters();
};

// Quiet task i records how many jobs had started, and that count must equal i, so quiet tasks and
// jobs run in one order of posting. Job 3 throws, so only its error callback runs and 3 is missing
// from the results. Busy goes true once and false once, and quiet tasks do not change it.
void GuiBaseTest::jobsRunInOrderOnOneThreadAndReportOnTheOwners() {
  TThreadJobRunner runner("test-runner");
  std::vector<bool> busy;
  runner.OnBusyChanged = [&](bool b) { busy.push_back(b); };
  std::vector<int> order;
  std::vector<Qt::HANDLE> workThreads;
  std::vector<Qt::HANDLE> doneThreads;
  std::string error;
  std::mutex mutex;
  std::vector<std::string> quiet;
  for (int i = 0; i < 5; ++i) {
    // Bookkeeping runs in turn and does not count as busy.
    runner.PostQuiet([&, i] {
      std::lock_guard lock(mutex);
      quiet.push_back("before " + std::to_string(i) + " after " +
                      std::to_string(workThreads.size()));
    });
    RunJob<int>(
        runner,
        [&, i] {
          std::lock_guard lock(mutex);
          workThreads.push_back(QThread::currentThreadId());
          if (i == 3) throw Exception("job 3 failed");
          return i;
        },
        [&](int value) {
          order.push_back(value);
          doneThreads.push_back(QThread::currentThreadId());
        },
        [&](const std::string& e) {
          error = e;
          doneThreads.push_back(QThread::currentThreadId());
        });
  }
  // The runner is busy right after posting; QTRY then runs the event loop for up to 10 s, which
  // delivers the done callbacks.
  QVERIFY(runner.Busy());
  QTRY_VERIFY_WITH_TIMEOUT(!runner.Busy(), 10000);
  QCOMPARE(order, (std::vector<int>{0, 1, 2, 4}));
  QCOMPARE(error, std::string("job 3 failed"));
  QCOMPARE(busy, (std::vector<bool>{true, false}));
  QCOMPARE(quiet.size(), 5u);
  for (int i = 0; i < 5; ++i)
    QCOMPARE(quiet[static_cast<std::size_t>(i)],
             "before " + std::to_string(i) + " after " + std::to_string(i));
  // Every job ran on one thread that is not the test's, while every callback ran on the test's
  // thread.
  QCOMPARE(workThreads.size(), 5u);
  for (Qt::HANDLE t : workThreads) {
    QCOMPARE(t, workThreads.front());
    QVERIFY(t != QThread::currentThreadId());
  }
  for (Qt::HANDLE t : doneThreads) QCOMPARE(t, QThread::currentThreadId());
}

// AskOwner blocks the job while the question runs on the owner's thread, then returns its answer
// to the job; the event loop run by QTRY lets the owner answer.
void GuiBaseTest::aQuestionFromAJobIsAnsweredOnTheOwnersThread() {
  TThreadJobRunner runner("test-runner");
  Qt::HANDLE askedOn = nullptr;
  bool answer = false;
  runner.Post(
      [&] {
        answer = runner.AskOwner([&] {
          askedOn = QThread::currentThreadId();
          return true;
        });
      },
      {});
  QTRY_VERIFY_WITH_TIMEOUT(!runner.Busy(), 10000);
  QVERIFY(answer);
  QCOMPARE(askedOn, QThread::currentThreadId());
}

// The promise tells the test the job is about to ask. Stop is called without running the event
// loop, so AskOwner returns false. Neither queued done callback is delivered afterwards, nor is
// one posted after Stop.
void GuiBaseTest::stoppingAnswersAPendingQuestionNoAndDropsResults() {
  auto runner = std::make_unique<TThreadJobRunner>("test-runner");
  std::promise<void> asking;
  std::atomic<int> answer{-1};
  bool delivered = false;
  runner->Post(
      [&] {
        asking.set_value();
        // The owner never gets to answer: it is stopping the runner.
        answer = runner->AskOwner([] { return true; }) ? 1 : 0;
      },
      [&](const std::optional<std::string>&) { delivered = true; });
  runner->Post([] {}, [&](const std::optional<std::string>&) { delivered = true; });
  // Without running the event loop that would answer the question.
  asking.get_future().wait();
  runner->Stop();
  QCOMPARE(answer.load(), 0);
  QCoreApplication::processEvents();
  QVERIFY(!delivered);
  QVERIFY(!runner->Busy());
  runner->Post([] {}, [&](const std::optional<std::string>&) { delivered = true; });
  QCoreApplication::processEvents();
  QVERIFY(!delivered);
}

void GuiBaseTest::treeModelShowsThousandsOfObjectsWithoutItems() {
  TObjectTreeModel model;
  // The tester checks the model's consistency as content is set and read.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
  TObjectTreeContent content;
  content.RootText = "user@host:5432:db";
  TStringList tables;
  for (int i = 0; i < 5000; ++i) tables.push_back("t" + std::to_string(i));
  content.Groups.push_back({"Tables", 1, 3, tables});
  content.Groups.push_back({"Views", 2, 4, {"v1", "v2"}});
  model.SetContent(content);
  const QModelIndex root = model.index(0, 0);
  QCOMPARE(model.data(root).toString(), QStringLiteral("user@host:5432:db"));
  QCOMPARE(model.rowCount(root), 2);
  const QModelIndex tablesIndex = model.index(0, 0, root);
  QCOMPARE(model.rowCount(tablesIndex), 5000);
  const QModelIndex last = model.index(4999, 0, tablesIndex);
  QCOMPARE(model.data(last).toString(), QStringLiteral("t4999"));
  QCOMPARE(model.parent(last), tablesIndex);
  // NodeOf gives an item the third number of its group and the group's index (0 here); a group
  // node gets the group's first number and its own index; the root gets -1.
  QCOMPARE(model.NodeOf(last), (TObjectTreeNode{3, 0, "t4999"}));
  QCOMPARE(model.NodeOf(model.index(1, 0, root)), (TObjectTreeNode{2, 1, "Views"}));
  QCOMPARE(model.NodeOf(root), (TObjectTreeNode{1, -1, "user@host:5432:db"}));
  // ItemIndex searches only the group it is given, so "t1" is not found in group 1.
  QCOMPARE(model.ItemIndex(1, "v2"), model.index(1, 0, model.index(1, 0, root)));
  QVERIFY(!model.ItemIndex(1, "t1").isValid());
  // Empty content leaves not even a root row.
  model.SetContent({});
  QCOMPARE(model.rowCount(), 0);
}

// Names and patterns alternate, split by "|", and several patterns are split by ";". A name
// without its patterns gets them in parentheses, one that already shows them keeps them, and "All
// Files (*)" ends every result.
void GuiBaseTest::fileFiltersBecomeQtFilters() {
  const struct {
    const char* filter;
    const char* qt;
  } cases[] = {
      {"Convert Table To Collection Session File (*.uld)|*.uld",
       "Convert Table To Collection Session File (*.uld);;All Files (*)"},
      {"Sql File|*.sql", "Sql File (*.sql);;All Files (*)"},
      {"PEM (*.pem *.crt)|*.pem;*.crt|Any|*", "PEM (*.pem *.crt);;Any (*);;All Files (*)"},
  };
  for (const auto& c : cases) QCOMPARE(QtFileFilter(c.filter), QString::fromLatin1(c.qt));
}

}  // namespace vod

// The application object is created before the tests run, because the tests deliver results
// through event processing.
int main(int argc, char** argv) {
  vod::TGuiApplication application(argc, argv);
  vod::GuiBaseTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "GuiBaseTest.moc"
