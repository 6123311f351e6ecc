// What the Qt suites share: the process's QApplication (each case runs in its own process).
#pragma once

#include <QApplication>

namespace orvo::test
{
inline QApplication& TheApplication()
{
    static int argc = 1;
    static char name[] = "orvo-qt-test";
    static char* argv[] = {name, nullptr};
    static QApplication sApplication(argc, argv);
    return sApplication;
}
} // namespace orvo::test
