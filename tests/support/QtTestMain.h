#pragma once

#include <functional>
#include <memory>

class QObject;

namespace vod::test {

// The body of a Qt Test suite's main: the folders the test environment names exist (the runtime
// folder private), the application object of the windowed front end, then the suite that
// makeSuite returns.
int RunQtTestSuite(int argc, char** argv,
                   const std::function<std::unique_ptr<QObject>()>& makeSuite);

}  // namespace vod::test
