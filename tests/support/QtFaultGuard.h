// The guard against Qt messages that mean a broken look or wiring (a style
// sheet Qt dropped, a connection that does not exist, a painter used the
// wrong way; the list is tests/support/qt_fault_messages.txt). Every QtTest
// program that links sx_test_support carries it: once QtTest runs the first
// test function, a message of the list makes the running test function
// fail. Nothing to call; the functions here are for the guard's own test.
//
// The guard sits above QtTest's own message handler, so QTest::ignoreMessage
// does not hide a listed message from it: such a message is a fault to mend
// in the code that prints it, never an expected output.
//
// In a widget test the same guard fails the running test function when a
// modal dialog waits for an answer for longer than ModalGuardLimitMs()
// (10 s), printing its title and texts, and closes it: a dialog the test
// did not expect never holds the run until ctest's limit.
#pragma once

#include <QString>
#include <QStringList>

// The texts of the list, in its order.
QStringList QtFaultMessages();

// Whether `message` holds one of them.
bool IsQtFaultMessage(const QString &message);

// How long a modal dialog may wait for an answer (SX_MODAL_GUARD_MS, else 10 s).
int ModalGuardLimitMs();

// A modal dialog's class, title, texts and buttons, as the guard prints them.
class QWidget;
QString ModalDialogDescription(const QWidget *modal);
