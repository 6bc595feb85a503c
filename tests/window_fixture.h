// The fixture of the tests that work on an open calculation window: the window made on the test program's
// process state and made the process's window, shown, and exposed before the test starts (a window not yet
// on the screen has no client size to lay out, paint or grab). Freed after the test.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "comp_EP/comp_EP.h"
#include "window_state.h"

namespace quorvex_test {

class ConFinestra : public ::testing::Test {
 protected:
  void SetUp() override {
    finestra = std::make_unique<quorvex::Tcomp_EP_>(stato_processo());
    quorvex::comp_EP_ = finestra.get();
    finestra->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(finestra.get()));
  }
  void TearDown() override { finestra.reset(); }

  std::unique_ptr<quorvex::Tcomp_EP_> finestra;
};

}  // namespace quorvex_test
