// The camera element against a fake device: listing and its retries, opening a camera, the failures
// it reports, zoom, pictures (mirrored for a front camera) and the element methods, checked by what the
// view shows and by the rows and status the source publishes.

#include "datasources/data_source_fixture.h"
#include "support/ean13_picture.h"
#include "support/http_server.h"
#include "support/view_host.h"

#include "data/data.h"
#include "observable/color.h"
#include "observable/icon.h"
#include "helper/uri.h"
#include "widgets/camera/camera_model.h"
#include "widgets/camera/camera_view.h"
#include "widgets/camera/deferred_camera_component.h"
#include "widgets/icon/icon_model.h"
#include "widgets/text/text_view.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>

namespace vyn {
namespace {

/// A device whose cameras each show one colour and take pictures whose left half is red and right
/// half blue. Listing answers the queued errors first.
class FakeCameraDevice final : public ICameraComponent {
public:
    // Pairs what the listing hands out with a colour only the fake knows. The preview is painted
    // in that colour, so a pixel read from the window tells which camera is open.
    struct Camera {
        CameraInfo info;
        QColor colour;
    };

    // Keeps only its own initialised flag. Pausing, zoom, exposure, focus and the picture count
    // are written to the device, so a test can still read them after the view has dropped this
    // controller for another.
    class Controller final : public ICameraController {
    public:
        Controller(FakeCameraDevice& device, Camera camera, CameraResolution resolution)
            : m_device(device)
            , m_camera(std::move(camera)) {
            // The name comes from the member because the parameter has already been moved from. A
            // resolution other than low is logged as medium, so opening the default camera
            // normally adds "Rear medium".
            device.opened.append(m_camera.info.name +
                                 (resolution == CameraResolution::low ? " low" : " medium"));
        }
        QCoro::Task<std::optional<CameraError>> initialize() override {
            // The error is not used up: further openings fail too until a test changes it, and the
            // controller stays uninitialised.
            if (m_device.initError)
                co_return m_device.initError;
            m_initialized = true;
            co_return std::nullopt;
        }
        bool isInitialized() const override { return m_initialized; }
        // The flag belongs to the device, so a new controller starts with whatever pause state the
        // previous one left.
        bool isPreviewPaused() const override { return m_device.paused; }
        void pausePreview() override { m_device.paused = true; }
        void resumePreview() override { m_device.paused = false; }
        QCoro::Task<std::optional<double>> minZoomLevel() override { co_return 1.0; }
        // The upper limit is read at the moment it is asked for, so a test sets maxZoom before
        // calling show().
        QCoro::Task<std::optional<double>> maxZoomLevel() override { co_return m_device.maxZoom; }
        void setZoomLevel(double zoom) override { m_device.zoom = zoom; }
        QCoro::Task<std::optional<CameraError>> setExposurePoint(QPointF point) override {
            m_device.exposure = point;
            co_return std::nullopt;
        }
        QCoro::Task<std::optional<CameraError>> setFocusPoint(QPointF point) override {
            m_device.focus = point;
            co_return std::nullopt;
        }
        // Writes a real JPEG into the device's folder and returns its path together with a
        // separate display name. The name can be empty while the path is not, which is how an
        // unnamed picture is simulated. The error argument is never filled in.
        QCoro::Task<std::optional<CameraPicture>> takePicture(CameraError*) override {
            // Counting comes before the path is built, so the first file is shot1.jpg. The count
            // runs on across cameras, as it is kept in the device.
            ++m_device.pictures;
            QImage image(40, 20, QImage::Format_RGB32);
            image.fill(Qt::blue);
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 20; ++x)
                    image.setPixelColor(x, y, Qt::red);
            // Replaces the whole picture, its size included, so the 40 by 20 halves are gone when
            // a test sets this.
            if (m_device.sight)
                image = *m_device.sight;
            const QString path =
                QDir(m_device.folder).filePath(QStringLiteral("shot%1.jpg").arg(m_device.pictures));
            // JPEG is lossy even at quality 95, so colours read back from a picture are compared
            // with a threshold and not for equality.
            image.save(path, "JPEG", 95);
            co_return CameraPicture{path, m_device.pictureName};
        }
        // Larger than the image from previewImage(), but of the same 4:3 shape. The size published
        // by the source is this one, 640 by 480.
        QSize previewSize() const override { return {640, 480}; }
        QImage previewImage() const override {
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(m_camera.colour);
            return image;
        }

    private:
        // Not owned: the device has to outlive the controllers it made.
        FakeCameraDevice& m_device;
        Camera m_camera;
        bool m_initialized = false;
    };

    // Each call takes at most one queued error. With one error queued the first call fails and the
    // second returns the cameras; with none queued the first call already succeeds.
    QCoro::Task<CameraListing> availableCameras() override {
        // Counted before the outcome is known, so failed attempts count as well.
        ++listings;
        if (!listingErrors.empty()) {
            CameraListing failed;
            failed.error = listingErrors.front();
            listingErrors.pop_front();
            co_return failed;
        }
        CameraListing listing;
        // The order is kept, so a camera's place in `cameras` is the index the tests expect for
        // it.
        for (const Camera& camera : cameras)
            listing.cameras.push_back(camera.info);
        co_return listing;
    }
    // Finds the camera by name and gives the controller its own copy, so changing `cameras`
    // afterwards does not touch one that is already open. A name not in the list gives null.
    std::unique_ptr<ICameraController> createController(const CameraInfo& info,
                                                        CameraResolution resolution) override {
        for (const Camera& camera : cameras)
            if (camera.info.name == info.name)
                return std::make_unique<Controller>(*this, camera, resolution);
        return nullptr;
    }

    // The order matters to the tests: "Rear" is index 0 and "Selfie" index 1 unless a test inserts
    // or removes a camera first.
    std::vector<Camera> cameras = {{{QStringLiteral("Rear"), CameraLens::back, 90}, QColor(0, 200, 0)},
                                   {{QStringLiteral("Selfie"), CameraLens::front, 270}, QColor(200, 0, 200)}};
    // Answered from the front, one for each listing.
    std::deque<CameraError> listingErrors;
    std::optional<CameraError> initError;
    double maxZoom = 4;
    QString folder;
    QString pictureName = QStringLiteral("picture.jpg");
    /// What the pictures show in place of red and blue halves.
    std::optional<QImage> sight;
    int listings = 0;
    int pictures = 0;
    QStringList opened;
    bool paused = false;
    double zoom = 1;
    std::optional<QPointF> exposure;
    std::optional<QPointF> focus;
};

// Joins the data source fixture, which gives pages, events, log and clock, with the view host,
// which gives the window. The fake device is a member, so each test starts with fresh cameras and
// counters.
class CameraViewTest : public test::DataSourceTest, protected test::ViewHost {
protected:
    void SetUp() override {
        test::DataSourceTest::SetUp();
        registerCameraElement();
        registerCameraView();
        registerTextViews();
        waitForFonts();
        device.folder = root.path();
        // Only a plain pointer is handed over; the fixture keeps the device. It has to be
        // installed before show(), because the view lists and opens cameras through the installed
        // component.
        ICameraComponent::setInstance(&device);
    }
    void TearDown() override {
        // The window goes first: the view in it may hold a controller that refers to the device.
        // Only then is the device withdrawn.
        m_window.reset();
        ICameraComponent::setInstance(nullptr);
        test::DataSourceTest::TearDown();
    }

    /// Shows a CAMERA with `attributes` and lets the device listing and opening run.
    CameraView* show(const QString& attributes, const QString& children = {}) {
        // Both texts are filled in by one arg() call, so a percent sign and digit inside the
        // attributes would not be taken for the place of the children.
        const auto p = page(QStringLiteral("<CAMERA id=\"cam\" %1>%2</CAMERA>").arg(attributes, children));
        // Each call replaces `camera`, so after a second show() the checks read the new element
        // and no longer the first one.
        camera = std::dynamic_pointer_cast<CameraModel>(p->children().front());
        EXPECT_NE(camera, nullptr);
        // Half of 640 by 480 in both directions, so the preview fills the view without bars and
        // positions are easy to work out.
        CameraView* view = showModel<CameraView>(camera, QSize(320, 240));
        settleView();
        return view;
    }
    // Runs a fixed number of frames instead of waiting for a condition, so it also serves tests
    // that expect nothing to open.
    void settleView() {
        for (int i = 0; i < 5; ++i)
            frame();
    }
    // Runs an element method without arguments through the model, as markup would, and waits for
    // its result. The id has to match the one show() writes.
    Value call(const QString& method) {
        return run(camera->execute(QStringLiteral("cam"), method, Value::list()));
    }
    // The point is given in the view's coordinates and mapped to the window's, since the picture
    // is taken of the window.
    QColor pixel(CameraView* view, QPointF at) {
        return shot().pixelColor(view->mapTo(m_window.get(), at.toPoint()));
    }

    FakeCameraDevice device;
    std::shared_ptr<CameraModel> camera;
};

TEST_F(CameraViewTest, OpensTheBackCameraAndShowsItsPreviewWithTheControls) {
    CameraView* view = show(QStringLiteral("oninitialized=\"ready()\""));
    ASSERT_NE(view->controller(), nullptr);
    EXPECT_EQ(device.opened, QStringList{QStringLiteral("Rear medium")});
    EXPECT_EQ(camera->index(), 0);
    EXPECT_EQ(camera->direction(), QStringLiteral("back"));
    EXPECT_EQ(camera->name(), QStringLiteral("Rear"));
    // A missing scale becomes 0 and fails the comparison with 1.333.
    EXPECT_DOUBLE_EQ(camera->scale().value_or(0), 640.0 / 480.0);
    EXPECT_EQ(camera->renderwidth(), 640.0);
    EXPECT_EQ(camera->renderheight(), 480.0);
    EXPECT_FALSE(camera->busy());
    EXPECT_TRUE(events.contains(QStringLiteral("cam: ready()")));

    // The preview fills the element; the shutter sits centred 25 above the bottom, the switch at 10 from
    // the left, the zoom slider along the bottom.
    EXPECT_EQ(view->previewRect(), QRectF(0, 0, 320, 240));
    // Clear of the controls: the shutter covers x 120 to 200 and y 135 to 215, and the switch
    // starts at y 150.
    EXPECT_EQ(pixel(view, {100, 40}), QColor(0, 200, 0));
    ASSERT_TRUE(view->shutterRect());
    EXPECT_EQ(view->shutterRect()->size(), QSizeF(80, 80));
    EXPECT_EQ(view->shutterRect()->center().x(), 160);
    EXPECT_EQ(view->shutterRect()->bottom(), 240 - 25);
    ASSERT_TRUE(view->switchRect());
    // The top edge is at 240 - 25 - 65 = 150.
    EXPECT_EQ(view->switchRect()->topLeft(), QPointF(10, 240 - 25 - 65));
    ASSERT_TRUE(view->sliderRect());
    EXPECT_EQ(view->sliderRect()->bottom(), 240 - 10);
    // The shutter lightens the green preview under it.
    const QColor underShutter = pixel(view, view->shutterRect()->center() + QPointF(0, 35));
    // The point is (160, 210), just inside the shutter's lower edge at 215. The preview has no red
    // at all, so any red found here comes from what is drawn over it.
    EXPECT_GT(underShutter.red(), 60);
}

TEST_F(CameraViewTest, SwitchesCamerasInTurnAndTakesTheLastForAnIndexPastTheEnd) {
    CameraView* view = show(QString());
    ASSERT_TRUE(view->switchRect());
    QTest::mouseClick(view, Qt::LeftButton, {}, view->switchRect()->center().toPoint());
    settleView();
    EXPECT_EQ(camera->index(), 1);
    EXPECT_EQ(camera->direction(), QStringLiteral("front"));
    EXPECT_EQ(camera->name(), QStringLiteral("Selfie"));
    EXPECT_EQ(pixel(view, {100, 40}), QColor(200, 0, 200));
    // From the last of two cameras the switch goes round to the first, which is opened anew: the
    // device logs three openings, not two.
    QTest::mouseClick(view, Qt::LeftButton, {}, view->switchRect()->center().toPoint());
    settleView();
    EXPECT_EQ(camera->index(), 0);
    EXPECT_EQ(camera->direction(), QStringLiteral("back"));
    EXPECT_EQ(device.opened, (QStringList{"Rear medium", "Selfie medium", "Rear medium"}));

    // Only two cameras exist, so 7 becomes 1, and the source publishes the corrected index, not
    // the one that was asked for.
    camera->setIndex(Value(qint64(7)));
    settleView();
    EXPECT_EQ(camera->index(), 1);
    EXPECT_EQ(camera->name(), QStringLiteral("Selfie"));

    // With one camera there is nothing to switch to.
    device.cameras.pop_back();
    view = show(QString());
    // The shutter proves that the camera opened, so the missing switch is due to the single camera
    // and not to missing controls.
    EXPECT_TRUE(view->shutterRect());
    EXPECT_FALSE(view->switchRect());
}

TEST_F(CameraViewTest, WithoutAnIndexTheFirstCameraFacingTheWantedWayIsTaken) {
    // The insertion moves the others along: Webcam is 0, Rear 1 and Selfie 2.
    device.cameras.insert(device.cameras.begin(),
                          {{QStringLiteral("Webcam"), CameraLens::external, 0}, QColor(0, 0, 200)});
    // "front" is wanted: the external camera does not face that way; the first front one is taken.
    show(QString());
    camera->setDirection(Value(QStringLiteral("front")));
    // A negative index stands for no choice, which leaves the decision to the direction set just
    // before.
    camera->setIndex(Value(qint64(-1)));
    settleView();
    EXPECT_EQ(camera->index(), 2);
    EXPECT_EQ(camera->name(), QStringLiteral("Selfie"));
    // A direction that names no lens counts as "back".
    camera->setDirection(Value(QStringLiteral("sideways")));
    camera->setIndex(Value(qint64(-1)));
    settleView();
    // Index 0 would mean the external camera was taken for a back one.
    EXPECT_EQ(camera->index(), 1);
    EXPECT_EQ(camera->name(), QStringLiteral("Rear"));
}

TEST_F(CameraViewTest, ListingRetriesEverySecondAndReportsEachFailure) {
    // As many errors as there are attempts. A sixth listing would succeed and open a camera, so
    // one attempt too many would show in the count and in the message.
    for (int i = 0; i < 5; ++i)
        device.listingErrors.push_back({QStringLiteral("PermissionDenied"), QStringLiteral("no")});
    show(QString());
    // The first attempt needs no pause: the clock has not been moved yet.
    EXPECT_EQ(device.listings, 1);
    EXPECT_EQ(camera->status(), QStringLiteral("error"));
    EXPECT_EQ(camera->statusmessage(),
              QStringLiteral("Camera is only available over a secure (https) connection"));
    // For i = 2 the count is still 1 after 999 ms and becomes 2 with one millisecond more. The
    // fifth attempt therefore comes 4000 ms after the first.
    for (int i = 2; i <= 5; ++i) {
        clock.advance(999);
        settle();
        EXPECT_EQ(device.listings, i - 1) << "the pause is one second";
        clock.advance(1);
        settle();
        EXPECT_EQ(device.listings, i);
    }
    clock.advance(5000);
    settle();
    EXPECT_EQ(device.listings, 5) << "five attempts at most";
    // Once the attempts are used up, this general message replaces the one chosen by the error's
    // code.
    EXPECT_EQ(camera->statusmessage(), QStringLiteral("Unable to access device Camera(s) to initialize"));
    EXPECT_EQ(events.count(QStringLiteral("cam: failed()")), 0);
    EXPECT_FALSE(camera->busy());
}

TEST_F(CameraViewTest, AListingThatSucceedsAfterAnErrorOpensTheCamera) {
    device.listingErrors.push_back({QStringLiteral("Busy"), QStringLiteral("in use")});
    CameraView* view = show(QStringLiteral("onfail=\"failed()\""));
    // This code has no text of its own, unlike PermissionDenied in the test above, so the general
    // message is shown. The log carries the code in lower case.
    EXPECT_EQ(camera->statusmessage(), QStringLiteral("Unable to get any available Cameras"));
    EXPECT_TRUE(
        log->entries.contains(QStringLiteral("exception: Unable to get availableCameras() - busy: in use")));
    // Checked before the clock moves, so the event belongs to the failed first attempt and does
    // not wait for the retries to run out.
    EXPECT_EQ(events.count(QStringLiteral("cam: failed()")), 1);
    clock.advance(1000);
    settleView();
    EXPECT_EQ(device.listings, 2);
    EXPECT_NE(view->controller(), nullptr);
    EXPECT_EQ(pixel(view, {100, 40}), QColor(0, 200, 0));
}

TEST_F(CameraViewTest, InitialisationErrorsAreReportedByTheirCode) {
    // Pairs of an error code and the message expected for it. The last code is an unknown one and
    // gets the general text.
    const std::vector<std::pair<QString, QString>> cases = {
        {"CameraAccessDenied", "User denied Camera/Microphone access permissions"},
        {"cameraAccessRestricted", "Parental control denied Camera access permissions"},
        {"AudioAccessDeniedWithoutPrompt",
         "User previously denied Microphone access permissions, to change this "
         "go to Settings > Privacy > Microphone"},
        {"somethingElse", "Camera Initialization Error"},
    };
    for (const auto& [code, text] : cases) {
        SCOPED_TRACE(code.toStdString());
        // Set before show(), because the controller reads it while being initialised. Each round
        // builds a new page and view on the same device.
        device.initError = CameraError{code, QStringLiteral("refused")};
        CameraView* view = show(QString());
        EXPECT_EQ(camera->status(), QStringLiteral("error"));
        EXPECT_EQ(camera->statusmessage(), text);
        EXPECT_FALSE(camera->busy());
        EXPECT_FALSE(view->shutterRect()) << "no preview and no controls without an open camera";
    }
}

TEST_F(CameraViewTest, WithoutCamerasTheSourceFailsInsteadOfStayingBusy) {
    device.cameras.clear();
    CameraView* view = show(QStringLiteral("onfail=\"failed()\""));
    EXPECT_EQ(camera->status(), QStringLiteral("error"));
    EXPECT_EQ(camera->statusmessage(), QStringLiteral("No camera available"));
    EXPECT_FALSE(camera->busy());
    EXPECT_TRUE(events.contains(QStringLiteral("cam: failed()")));
    // With no camera open the picture is refused, and the message about it replaces the one about
    // the missing camera.
    EXPECT_EQ(run(view->snapshot()), false);
    EXPECT_EQ(camera->statusmessage(), QStringLiteral("Failed to take picture"));
}

TEST_F(CameraViewTest, TheSliderAndAPinchZoomWithinTheCamerasRange) {
    CameraView* view = show(QString());
    ASSERT_TRUE(view->sliderRect());
    // Pressed clear of the shutter and the switch, which lie over the slider.
    const QRectF slider = *view->sliderRect();
    // The drag starts 120 from the slider's left end and finishes 50 beyond its right end, so the
    // value has to be held at the maximum of 4.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(int(slider.left()) + 120, int(slider.center().y())));
    QTest::mouseMove(view, QPoint(int(slider.right()) + 50, int(slider.center().y())));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(int(slider.right()) + 50, int(slider.center().y())));
    EXPECT_DOUBLE_EQ(device.zoom, 4) << "dragged past the end: the maximum";
    EXPECT_DOUBLE_EQ(view->zoom(), 4);

    // Near the left end the zoom is exactly the minimum. This also puts it back to 1, the starting
    // point for the pinch below.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(int(slider.left()) + 10, int(slider.center().y())));
    EXPECT_DOUBLE_EQ(device.zoom, 1);

    // Two fingers spreading to twice their distance double the zoom.
    // Touch reaches a widget through its native window, so this one is shown.
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    // One device for the program: Qt keeps every registered device until the end.
    static QPointingDevice* const touch = QTest::createTouchDevice();
    // The fingers start 40 apart and end 80 apart (80 to 160), a factor of 2. From a zoom of 1
    // that gives 2, well inside the range of 1 to 4.
    QTest::touchEvent(view, touch).press(0, {100, 60}).press(1, {140, 60});
    QTest::touchEvent(view, touch).move(0, {80, 60}).move(1, {160, 60});
    QTest::touchEvent(view, touch).release(0, {80, 60}).release(1, {160, 60});
    EXPECT_DOUBLE_EQ(device.zoom, 2);

    // With no room to zoom there is no slider.
    device.maxZoom = 1;
    // The range is read when a camera is opened, so the new limit needs a new view. Minimum and
    // maximum are now both 1.
    view = show(QString());
    EXPECT_FALSE(view->sliderRect());
}

TEST_F(CameraViewTest, ATapSetsExposureAndFocusAtItsShareOfThePreview) {
    CameraView* view = show(QString());
    // The preview fills 320 by 240, so the tap is at 80 / 320 = 0.25 and 60 / 240 = 0.25. The
    // point is also clear of the controls, which would take the click for themselves.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(80, 60));
    settle();
    EXPECT_EQ(device.exposure, QPointF(0.25, 0.25));
    EXPECT_EQ(device.focus, QPointF(0.25, 0.25));
}

TEST_F(CameraViewTest, PicturesBecomeFileRowsAndAFrontCamerasIsMirrored) {
    CameraView* view = show(QString());
    ASSERT_TRUE(view->shutterRect());
    QTest::mouseClick(view, Qt::LeftButton, {}, view->shutterRect()->center().toPoint());
    // The click only starts the picture, so the test waits for the row instead of reading it at
    // once.
    ASSERT_TRUE(test::HttpServer::waitUntil([&] { return camera->rowcount() == 1; }));
    Value row = (*camera->rows())[0];
    const QString path = QDir(root.path()).filePath(QStringLiteral("shot1.jpg"));
    // A back camera's picture stays on disk as it was taken, and the row refers to that file.
    EXPECT_EQ(row.asMap().value(QStringLiteral("file")), Value(QStringLiteral("file:") + path));
    EXPECT_EQ(row.asMap().value(QStringLiteral("name")), Value(QStringLiteral("picture.jpg")));
    EXPECT_EQ(row.asMap().value(QStringLiteral("type")), Value(QStringLiteral("image/jpeg")));
    EXPECT_EQ(row.asMap().value(QStringLiteral("extension")), Value(QStringLiteral("jpg")));
    EXPECT_EQ(row.asMap().value(QStringLiteral("size")), Value(QFileInfo(path).size()));
    EXPECT_FALSE(camera->busy());
    const auto shutterColour = Color::of(view->shutterIcon()->color());
    ASSERT_TRUE(shutterColour);
    EXPECT_EQ(*shutterColour, 0xFFFFFFFFu) << "the shutter turns white again";

    // The front camera's picture, unnamed, comes as a data address of the mirrored picture.
    device.pictureName.clear();
    camera->setIndex(Value(qint64(1)));
    settleView();
    // The spaces and capitals are deliberate: the method is found in spite of them.
    EXPECT_EQ(run(camera->execute(QStringLiteral("cam"), QStringLiteral(" SNAPSHOT "), Value::list())),
              Value(true));
    // Still the first row, because the new picture replaced the old one. The row has to be fetched
    // again, as the variable holds the earlier value.
    row = (*camera->rows())[0];
    const QString name = row.asMap().value(QStringLiteral("name")).toText();
    // Without a name from the camera one is generated: "auto", 32 hexadecimal digits and the
    // extension.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^auto[0-9a-f]{32}\\.jpg$")).match(name).hasMatch())
        << name.toStdString();
    const QString address = row.asMap().value(QStringLiteral("file")).toText();
    ASSERT_TRUE(address.startsWith(QLatin1String("data:image/jpeg;base64,")));
    // Takes everything after the first comma, which ends the header of the data address; base64
    // itself contains no comma.
    const QImage mirrored =
        QImage::fromData(QByteArray::fromBase64(address.section(QLatin1Char(','), 1).toLatin1()));
    ASSERT_FALSE(mirrored.isNull());
    // The camera's picture is red for x below 20. Columns 5 and 35 lie far from that border, where
    // JPEG would blend the two colours.
    EXPECT_GT(mirrored.pixelColor(5, 10).blue(), 200) << "blue is on the left now";
    EXPECT_GT(mirrored.pixelColor(35, 10).red(), 200);
    // The size counts the decoded bytes, not the longer base64 text.
    EXPECT_EQ(row.asMap().value(QStringLiteral("size")).toInt(),
              QByteArray::fromBase64(address.section(QLatin1Char(','), 1).toLatin1()).size());
}

TEST_F(CameraViewTest, APictureIsDeletedWithItsRowAndTheFrontCamerasAtOnce) {
    show(QString());
    // The number is the count of pictures since the test began, across cameras: 1 and 2 come from
    // the back camera, 3 from the front one and 4 from the back one again.
    const auto shotPath = [&](int n) {
        return QDir(root.path()).filePath(QStringLiteral("shot%1.jpg").arg(n));
    };
    EXPECT_EQ(call(QStringLiteral("snapshot")), Value(true));
    EXPECT_TRUE(QFile::exists(shotPath(1)));
    EXPECT_EQ(call(QStringLiteral("snapshot")), Value(true));
    EXPECT_EQ(camera->rowcount(), 1);
    EXPECT_FALSE(QFile::exists(shotPath(1))) << "its row was replaced";
    EXPECT_TRUE(QFile::exists(shotPath(2)));
    // The scope lists one file, so the replaced picture was removed from its list as well as from
    // the disk.
    EXPECT_TRUE(camera->scope()->files().size() == 1);

    EXPECT_EQ(call(QStringLiteral("clear")), Value(true));
    EXPECT_FALSE(QFile::exists(shotPath(2))) << "its row was cleared";
    EXPECT_TRUE(camera->scope()->files().empty());

    // The front camera's picture lives on in its data address only.
    camera->setIndex(Value(qint64(1)));
    settleView();
    EXPECT_EQ(call(QStringLiteral("snapshot")), Value(true));
    EXPECT_FALSE(QFile::exists(shotPath(3)));

    // Leaving the page deletes what its rows held.
    camera->setIndex(Value(qint64(0)));
    settleView();
    EXPECT_EQ(call(QStringLiteral("snapshot")), Value(true));
    EXPECT_TRUE(QFile::exists(shotPath(4)));
    // Releases what could still hold the page: first the window, then the pages after disposing
    // them, and last the fixture's own pointer to the camera. The later reset in TearDown() finds
    // the window already gone.
    m_window.reset();
    for (const auto& p : m_pages)
        p->dispose();
    m_pages.clear();
    camera.reset();
    EXPECT_FALSE(QFile::exists(shotPath(4)));
}

TEST_F(CameraViewTest, EveryDetectorReadsTheFrontCamerasPictureBeforeItIsDeleted) {
    // More detectors than the scanner has workers: the last ones read the picture only once the first
    // are done, long after the mirrored copy was made.
    device.sight = test::ean13Picture(QStringLiteral("4006381333931")).scaled(1900, 1000);
    QString detectors;
    // Gives the detectors the ids code0 to code3; the ids name the failing one in the traces
    // below.
    for (int i = 0; i < 4; ++i)
        detectors += QStringLiteral("<BARCODE id=\"code%1\" source=\"image\"/>").arg(i);
    show(QString(), detectors);
    camera->setIndex(Value(qint64(1)));
    settleView();
    ASSERT_EQ(camera->direction(), QStringLiteral("front"));
    // The snapshot may return before the detectors have finished, hence the separate wait on their
    // busy flags.
    EXPECT_EQ(call(QStringLiteral("snapshot")), Value(true));
    std::vector<DataSourceModel*> codes;
    for (const WidgetModel::Ptr& detector : camera->detectors())
        codes.push_back(dynamic_cast<DataSourceModel*>(detector.get()));
    ASSERT_EQ(codes.size(), 4u);
    // The limit is generous because four detectors each read a picture scaled up towards 1900 by
    // 1000.
    ASSERT_TRUE(test::HttpServer::waitUntil(
        [&] { return std::none_of(codes.begin(), codes.end(), [](auto* c) { return c->busy(); }); }, 20000));
    for (DataSourceModel* code : codes) {
        SCOPED_TRACE(code->id().toStdString());
        EXPECT_EQ(code->status(), QStringLiteral("success")) << code->statusmessage()->toStdString();
        EXPECT_EQ(column(code->rows(), QStringLiteral("barcode")), QStringLiteral("4006381333931"));
    }
    EXPECT_FALSE(QFile::exists(QDir(root.path()).filePath(QStringLiteral("shot1.jpg"))))
        << "the row holds the mirrored picture; the camera's file goes once read";
}

TEST_F(CameraViewTest, PicturesAreKeptInTheProgramsOwnFolderForItsOwnerOnly) {
    // The root path is shared by the whole program, so it is put back straight after the call;
    // otherwise later tests would work in this test's folder.
    const QString before = URI::rootPath();
    URI::setRootPath(root.path());
    const QString folder = CameraModel::pictureFolder();
    URI::setRootPath(before);
    EXPECT_EQ(folder, QDir(root.path()).filePath(QStringLiteral("pictures")));
    ASSERT_TRUE(QFileInfo(folder).isDir());
    // Only the bits of group and others are kept by the mask, and none of them may be set. The
    // owner's bits are not looked at.
    EXPECT_EQ(QFile::permissions(folder) &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther |
                   QFileDevice::WriteOther | QFileDevice::WriteGroup | QFileDevice::ExeGroup),
              QFileDevice::Permissions());
}

TEST_F(CameraViewTest, ASnapshotWhileBusyIsRefused) {
    CameraView* view = show(QString());
    camera->setBusy(true);
    EXPECT_EQ(call(QStringLiteral("snapshot")), Value(false));
    EXPECT_EQ(camera->statusmessage(), QStringLiteral("Failed to take picture"));
    // The refusal comes before the device is asked, not from a picture that failed.
    EXPECT_EQ(device.pictures, 0);
    (void)view;
}

TEST_F(CameraViewTest, StartStopAndEnabledPauseThePreviewAndToggleVisibility) {
    CameraView* view = show(QStringLiteral("togglevisible=\"true\""));
    EXPECT_EQ(call(QStringLiteral("stop")), Value(true));
    // The pause takes effect within the call. Visibility is checked only after some frames, since
    // the view has to lay itself out again.
    EXPECT_TRUE(device.paused);
    settleView();
    EXPECT_FALSE(camera->visible());
    EXPECT_FALSE(view->previewRect()) << "a stopped camera that toggles its visibility is hidden";
    EXPECT_EQ(call(QStringLiteral("start")), Value(true));
    settleView();
    EXPECT_FALSE(device.paused);
    EXPECT_TRUE(camera->visible());
    EXPECT_TRUE(view->previewRect());

    camera->setEnabled(Value(false));
    // Checked without running a frame: changing enabled reaches the controller directly.
    EXPECT_TRUE(device.paused);
    camera->setEnabled(Value(true));
    EXPECT_FALSE(device.paused);
}

TEST_F(CameraViewTest, WithoutControlsOnlyThePreviewAndTheChildrenShow) {
    CameraView* view = show(QStringLiteral("controls=\"false\""));
    EXPECT_TRUE(view->previewRect());
    EXPECT_FALSE(view->shutterRect());
    EXPECT_FALSE(view->switchRect());
    EXPECT_FALSE(view->sliderRect());
    // The point lies where the shutter would be (x 120 to 200, y 135 to 215), so the pure green
    // shows that nothing is drawn there.
    EXPECT_EQ(pixel(view, {160, 200}), QColor(0, 200, 0));
}

TEST_F(CameraViewTest, AStreamingDetectorOpensTheCameraAtLowResolutionAndIsNotStreamedOnTheDesktop) {
    CameraView* view = show(QString(), QStringLiteral("<BARCODE id=\"codes\" source=\"stream\"/>"));
    EXPECT_TRUE(camera->streams());
    // The same camera opens as "Rear medium" when no detector streams.
    EXPECT_EQ(device.opened, QStringList{QStringLiteral("Rear low")});
    EXPECT_TRUE(log->entries.contains(QStringLiteral("error: Streaming is not yet supported on desktop")));
    EXPECT_EQ(run(view->snapshot()), true) << "pictures still work";

    // A detector that reads pictures instead of the stream does not make the element stream.
    show(QString(), QStringLiteral("<BARCODE id=\"codes\" source=\"image\"/>"));
    EXPECT_FALSE(camera->streams());
}

TEST_F(CameraViewTest, TheProgramsOwnCameraComponentReportsWhatItFindsCleanly) {
    // As the program makes it: the device library loads on this first question.
    const std::unique_ptr<ICameraComponent> real = deferredCameraComponent();
    // The component is local to this test and the instance is only a plain pointer, so it has to
    // be exchanged again before the test ends.
    ICameraComponent::setInstance(real.get());
    const CameraListing listing = run(real->availableCameras());
    EXPECT_FALSE(listing.error);
    CameraView* view = show(QString());
    // What is found depends on the machine running the test, so both outcomes are accepted and
    // each has its own checks.
    if (listing.cameras.empty()) {
        EXPECT_EQ(camera->statusmessage(), QStringLiteral("No camera available"));
        EXPECT_FALSE(camera->busy());
        EXPECT_EQ(view->controller(), nullptr);
    } else {
        // A machine with a camera: the view does not claim there is none.
        EXPECT_NE(camera->statusmessage(), QStringLiteral("No camera available"));
    }
    // Puts the fake back while the local component still exists, so the instance never points to a
    // destroyed one.
    ICameraComponent::setInstance(&device);
}

} // namespace
} // namespace vyn
