/*
 * Saves cameras, limit boxes and colour ramps as XML text, loads the text into another object and
 * saves that one again. Equal texts show that whatever is written also survives the loading. A few
 * getters are compared as well, because a value lost on the way out would be missing from both
 * texts. One further test feeds a damaged camera record straight to onLoad.
 */
#include <support/matchers.h>
#include <support/random.h>
#include <support/saved_state.h>
#include <vistrane/scene/color_ramp.h>
#include <vistrane/scene/limit_box.h>
#include <vistrane/scene/veyra_camera.h>
#include <vistrane/state/camera_elements.h>
#include <vistrane/state/color_ramp_elements.h>
#include <vistrane/state/limit_box_elements.h>

#include <tinyxml2.h>

namespace Calvenor::Vistrane::Engine {
namespace {

// The caller names the element kind and the object's type is deduced. onSave fills the element
// tree, which is then turned into text.
template <class Element>
std::string savedText(const auto& object) {
    Element element;
    object.onSave(&element);
    return support::toXml(element);
}

TEST(SavedScene, ACameraComesBackAsItWas) {
    support::Random random;
    struct Case {
        double nearPlane;
        double fieldOfView;
        int upAxis;
    };
    // The case with a negative near plane is also the orthographic one, as the setOrtho call below
    // derives that from the sign.
    for (const auto& [nearPlane, fieldOfView, upAxis] : {Case{-70, 31.5, 6}, {0.5, 5, 0}, {2000, 31.5, 7}}) {
        alVeyraCamera camera;
        camera.setOrientation(VqQuaternion::fromAxisAngle(random.direction(), 1));
        camera.setCenter(random.vector(-1e6, 1e6));
        camera.setDistance(12.3);
        camera.setOrtho(nearPlane < 0);
        camera.setVisible(false);
        // Angle brackets and quotes in the name show that escaping on saving is undone on loading.
        camera.setNodeName(L"<Main> \"camera\"");
        camera.setCameraFarPlane(5000);
        camera.setCameraNearPlane(nearPlane);
        camera.setCameraFieldOfView(fieldOfView);
        camera.setUpAxis(upAxis);
        camera.calcPosition();
        const std::string text = savedText<CvqpActiveViewport>(camera);

        alVeyraCamera loaded;
        loaded.onLoad(support::readCamera(text).value());
        loaded.updateMouse();
        EXPECT_EQ(savedText<CvqpActiveViewport>(loaded), text);
        EXPECT_EQ(loaded.getCameraNearPlane(), nearPlane);
        EXPECT_EQ(loaded.getUpAxis(), upAxis);
        // Position and transform are compared exactly, so neither loading nor updateMouse may
        // shift the pose even by rounding.
        EXPECT_EQ(loaded.getPosition(), camera.getPosition());
        EXPECT_EQ(loaded.getGlobalWorldTransformMat(), camera.getGlobalWorldTransformMat());
    }
}

// A quaternion of length zero is no rotation and a NaN is no distance, so both give way to usable
// values: the identity and 0.01. The record leaves the far plane and the field of view unset.
TEST(SavedScene, AnUnusableCameraRecordLeavesAUsableCamera) {
    CameraNode record;
    record.orientation = {0, 0, 0, 0};
    record.nearPlane = std::nan("");
    record.upAxis = 0;
    alVeyraCamera camera;
    camera.onLoad(record);
    EXPECT_EQ(camera.getCurrentOrientation(), VqQuaternion());
    EXPECT_EQ(camera.getCameraNearPlane(), 0.01);
    EXPECT_EQ(camera.getCameraFarPlane(), 1000);
    EXPECT_EQ(camera.getCameraFieldOfView(), 45);
    EXPECT_EQ(camera.getUpAxis(), 1);
}

TEST(SavedScene, ALimitBoxComesBackAsItWas) {
    support::Random random;
    alLimitBox box;
    box.fromBounds(VqOrientedBoundingBox(random.pose(1e6), {3, 4, 5}));
    box.setVisible(true);
    box.setFirstTime(false);
    box.setNodeName(L"Second floor");
    const std::string text = savedText<CvqpLimitBoxes>(box);

    alLimitBox loaded;
    // The target starts with another pose and size, so a part that onLoad failed to replace would
    // show up in the comparison.
    loaded.fromBounds(VqOrientedBoundingBox(random.pose(1e6), {1, 1, 1}));
    loaded.onLoad(support::readLimitBoxes(text).value().at(0));
    EXPECT_EQ(savedText<CvqpLimitBoxes>(loaded), text);
    EXPECT_EQ(loaded.getOrientedBounds(), box.getOrientedBounds());
    EXPECT_TRUE(loaded.isVisible());
    EXPECT_FALSE(loaded.getFirstTime());
}

TEST(SavedScene, AColourRampsElementsLoadAsAPresetFile) {
    alColorRamp ramp(L"Heights");
    ramp.reset();
    ramp.createDefaultHue();
    // Channels are cut to whole numbers, not rounded: 254.9 is stored as 254 and 0.2 as 0.
    ramp.updateColorNode(1, 254.9f, 0.2f, 128, true, 0.3f);
    ramp.setRampType(2);
    ramp.setRampWidth(512);
    ramp.setRangeMinMax(-8, 40.5);
    ramp.setIntensityRangeEnd(75);
    ramp.setOutRangePointDisplayMode(OUT_RANGE_POINT_DISPLAY_MODE::Hidden);
    const std::string text = savedText<CvqpActiveColorRamp>(ramp);
    EXPECT_THAT(text, testing::HasSubstr(R"(<color_01 r="254" g="0" b="128" solid="1")"));

    alColorRamp loaded(L"");
    loaded.reset();
    tinyxml2::XMLDocument document;
    document.Parse(text.c_str());
    // The document owns the element passed here, so it has to live until onLoad has returned.
    ASSERT_TRUE(loaded.onLoad(document.RootElement()));
    EXPECT_EQ(savedText<CvqpActiveColorRamp>(loaded), text);
    EXPECT_EQ(loaded.getRangeMin(), -8);
    EXPECT_EQ(loaded.getIntensityRangeEnd(), 75);
}

} // namespace
} // namespace Calvenor::Vistrane::Engine
