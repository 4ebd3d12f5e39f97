// Whether the internet answers: a GET of one page, present as soon as a
// byte of its body arrives. Waits in a nested event loop, so the windows
// keep being painted.
#pragma once

#include <QUrl>

constexpr int kInternetCheckLimitMs = 10000;

// False when the request fails, the body is empty or nothing arrives within
// `limitMs`.
bool InternetConnectionPresent(const QUrl &url, int limitMs = kInternetCheckLimitMs);
