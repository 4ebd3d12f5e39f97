// A scratch image file of one fuzz target's process (under /tmp, named
// after the target and the process), removed when the process ends; the
// readers read it through their image path.
#pragma once

#include <fcntl.h>
#include <string>
#include <unistd.h>

struct FuzzTempImage
{
    int fd = -1;
    std::u16string path;
    explicit FuzzTempImage(const char *target)
    {
        const std::string name = std::string("/tmp/") + target + "_" + std::to_string(getpid()) + ".img";
        fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        path.assign(name.begin(), name.end());
    }
    ~FuzzTempImage()
    {
        if (fd >= 0)
            ::unlink(std::string(path.begin(), path.end()).c_str());
    }
};
