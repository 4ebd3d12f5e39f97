// The icon of the message dialogs.
#pragma once

enum MsgIconKind : int {
    MsgIconQuestion = 1,
    MsgIconInformation = 2,
    MsgIconWarning = 3,
};
