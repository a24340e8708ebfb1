#pragma once

namespace vyn {

class IBleScanner;
class INfcTagService;
class IPlatformChannels;
class IPositionService;

/// A running device stream (positions, radio scans, channel events); destroying it ends the stream.
class StreamSubscription {
public:
    virtual ~StreamSubscription() = default;
};

/// The subscription of a stream that never delivers (its service is missing).
class NoStream final : public StreamSubscription {};

/// The device services the device sources reach. The program installs the real ones at start-up;
/// tests install fakes (see device_fakes.h). Until something is installed each service is a neutral
/// one: no position service (location services disabled), no Bluetooth adapter, no NFC reader, and
/// platform channels without a host component behind them.
class DeviceServices {
public:
    static IPositionService& position();
    static IBleScanner& bleScanner();
    static INfcTagService& nfcTags();
    static IPlatformChannels& channels();

    // Each installs its service (null restores the neutral one); the caller keeps ownership.
    static void setPosition(IPositionService* service);
    static void setBleScanner(IBleScanner* service);
    static void setNfcTags(INfcTagService* service);
    static void setChannels(IPlatformChannels* service);
};

} // namespace vyn
