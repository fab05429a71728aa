// Qt backend of TTimer: a QTimer on the user-interface thread.
#include "vcl/ExtCtrls.h"

#include <QTimer>

struct TTimer::Peer {
    QTimer Timer;
};

TTimer::~TTimer() { delete FPeer; }

void TTimer::UpdateTimer() {
    if (FEnabled && FInterval > 0) {
        if (!FPeer) {
            FPeer = new Peer;
            QObject::connect(&FPeer->Timer, &QTimer::timeout, [this] { Timer(); });
        }
        FPeer->Timer.start(static_cast<int>(FInterval));
    } else if (FPeer) {
        FPeer->Timer.stop();
    }
}
