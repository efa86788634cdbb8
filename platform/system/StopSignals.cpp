#include "platform/system/StopSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace crivex {

namespace {

sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

void BlockStopSignals()
{
    const sigset_t set = stopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

StopSignalNotifier::StopSignalNotifier(QObject *parent) : QObject(parent)
{
    const sigset_t set = stopSignals();
    fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0)
        return; // no notifier: the default handling stays
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &StopSignalNotifier::readSignal);
}

StopSignalNotifier::~StopSignalNotifier()
{
    delete notifier_;
    if (fd_ >= 0)
        ::close(fd_);
}

void StopSignalNotifier::readSignal() noexcept
{
    signalfd_siginfo info{};
    while (::read(fd_, &info, sizeof info) == ssize_t(sizeof info)) {
        received_ = int(info.ssi_signo);
        emit stopRequested(received_);
    }
}

} // namespace crivex
