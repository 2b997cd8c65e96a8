#include <gtest/gtest.h>

TEST(WizardControl, Placeholder) {}
