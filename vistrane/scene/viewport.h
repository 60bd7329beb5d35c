#pragma once

#include <vistrane/platform/math/transform.h>
#include <vistrane/platform/math/vector.h>
#include <vistrane/render/image.h>
#include <vistrane/scene/viewport_color.h>

#include <atomic>
#include <memory>
#include <string>

namespace Calvenor::Vistrane::Engine {

class alCamera;
class alHardwareRenderer;
class alRenderTarget;
class alVeyraCamera;
class VqEngineState;

/// One of the host's drawing windows: its rectangle, its camera, its display settings and its off-screen targets.
///
/// Call `initialize` once the window has a size, and `updateViewport` after every resize or camera change. Everything,
/// destruction included, belongs to the rendering thread with the context current.
class alViewport {
public:
    /// The off-screen targets that a viewport can have; combine them with `|`.
    enum Flag : int {
        DeferredTarget = 1,  ///< Colours, normals, world positions and depth; picking reads it.
        NodeIndexTarget = 4, ///< A reduced 16-bit RGBA image, read back after each pass.
        SelectionTarget = 8, ///< A full-size 8-bit RGBA image, read back after each pass.
    };

    /// What gives the points their colour.
    enum DisplayType : int {
        DisplayElevation = 0,
        DisplayIntensity = 1,
        DisplayRgb = 2,
        DisplayNormals = 3,
        DisplayScanColor = 4,
        DisplaySegments = 5, ///< Takes effect as points are loaded.
    };

    /// `state` is not owned and must outlive the viewport's use, as must its renderer.
    alViewport(VqEngineState* state, const std::wstring& name, int flags);
    alViewport(const alViewport&) = delete;
    alViewport& operator=(const alViewport&) = delete;
    virtual ~alViewport();

    /// Creates the targets that the flags ask for, in place of any earlier ones. False for a size that is not
    /// positive, which changes nothing, and when a target cannot be made, which leaves the viewport without targets.
    virtual bool initialize(int x, int y, int width, int height);
    /// Like the other form, but the camera takes `modelView`, and an orthographic view the given size in world units.
    virtual bool updateViewport(int x, int y, int width, int height, double viewWidth, double viewHeight,
                                const VqTransform& modelView);
    /// Resizes the targets if need be and makes the camera current. False, changing nothing, before `initialize` and
    /// for a size that is not positive. False too when a target cannot be resized, which the next call tries again;
    /// the camera takes the new size all the same.
    virtual bool updateViewport(int x, int y, int width, int height);
    /// Directs drawing into the deferred target, with the camera's matrices. Like all begin and end operations it
    /// answers false when the viewport has no such target.
    virtual bool beginDeferredUsage();
    virtual bool endDeferredUsage();
    virtual void _debugDumpDiffuseRT();
    virtual void _debugSetDiffuseRT();
    /// Of the surface nearest to the eye within `radius` pixels, the position drawn nearest to the pixel. A surface
    /// ends at the first gap wider than `maxDistance`. Rows count from the bottom.
    virtual bool getWorldCoordFromPick(int x, int y, int radius, double maxDistance, VqVector3T<double>& out);
    /// The position drawn at the pixel, or the first one in growing rings around it. Rows count from the bottom.
    virtual bool getWorldCoordFromPick(int x, int y, int radius, VqVector3T<double>& out);
    /// Forgets the drawn positions, unless clearing the deferred target is switched off.
    virtual void clearPositionRT();
    virtual bool beginNodeIndexUsage();
    /// Reads the pass back into `getNodeIndexFeedBackImage`.
    virtual bool endNodeIndexUsage();
    virtual bool beginSelectionUsage();
    /// Reads the pass back into `getSelectionFeedBackImage`.
    virtual bool endSelectionUsage();
    /// Zeroes both feedback images.
    virtual void unLoad();

    int getX() const { return m_x; }
    int getY() const { return m_y; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    const std::wstring& getViewportName() const { return m_name; }
    int getViewportFlags() const { return m_flags; }
    bool getAllInitialized() const { return m_allInitialized; }

    // Targets: owned by the viewport, and null when it does not have them

    alRenderTarget* getDeferredRenderTarget() const { return m_deferredTarget.get(); }
    alRenderTarget* getNodeIndexRenderTarget() const { return m_nodeIndexTarget.get(); }
    alRenderTarget* getSelectionRenderTarget() const { return m_selectionTarget.get(); }
    const alImage& getNodeIndexFeedBackImage() const { return m_nodeIndexImage; }
    const alImage& getSelectionFeedBackImage() const { return m_selectionImage; }
    /// The size of the node-index target relative to the viewport, from the next `updateViewport` on.
    float getFeedBackNodeImageScale() const { return m_feedbackScale; }
    void setFeedBackNodeImageScale(float scale) { m_feedbackScale = scale; }
    /// Whether `beginDeferredUsage` clears the target; switch it off to draw a frame over several passes.
    void setClearDeferredRenderTarget(bool on) { m_clearDeferredTarget = on; }

    // Camera: the settings are those of `alVeyraCamera`; with another camera they are 0, -1 (up axis) or false

    /// Owned by the viewport; an `alVeyraCamera` unless a subclass has replaced it.
    alCamera* getCamera() const { return m_camera.get(); }
    /// The camera, or null when it is not an orbit camera.
    alVeyraCamera* getOrbitCamera() const;
    double getCameraNearPlane() const;
    double getCameraFarPlane() const;
    double getCameraFieldOfView() const;
    double getCameraVerticalFieldOfView() const;
    int getUpAxis() const;
    bool isCameraOrtho() const;
    bool getLock() const;
    bool setCameraNearPlane(double nearPlane);
    bool setCameraFarPlane(double farPlane);
    bool setCameraFieldOfView(double degrees);
    bool setUpAxis(int upAxis);
    bool setLock(bool lock);

    // Display settings whose change marks the world dirty

    /// A `DisplayType`.
    int getPointCloudDisplayType() const { return m_pointCloudDisplayType; }
    void setPointCloudDisplayType(int type);
    float getPointSize() const { return m_pointSize; }
    void setPointSize(float pixels);
    bool getShowScanLocations() const { return m_showScanLocations; }
    void setShowScanLocations(bool on);

    // Other display settings

    /// The point budget of a frame while the project reduces its load.
    int getMaxDisplayPointsAdaptive() const { return m_maxDisplayPointsAdaptive; }
    void setMaxDisplayPointsAdaptive(int points) { m_maxDisplayPointsAdaptive = points; }
    int getMaxDisplayPoints() const { return m_maxDisplayPointsAdaptive; }
    /// The point budget of a frame otherwise.
    int getMaxDisplayPointsStatic() const { return m_maxDisplayPointsStatic; }
    void setMaxDisplayPointsStatic(int points) { m_maxDisplayPointsStatic = points; }
    float getDensitySize() const { return m_densitySize; }
    void setDensitySize(float size) { m_densitySize = size; }
    bool getUsePointCloudDegradation() const { return m_usePointCloudDegradation; }
    void setUsePointCloudDegradation(bool on) { m_usePointCloudDegradation = on; }
    bool getShowLidarClassification() const { return m_showLidarClassification; }
    void setShowLidarClassification(bool on) { m_showLidarClassification = on; }
    bool getShowLayerColors() const { return m_showLayerColors; }
    void setShowLayerColors(bool on) { m_showLayerColors = on; }
    bool getShowRegions() const { return m_showRegions; }
    void setShowRegions(bool on) { m_showRegions = on; }
    int getCurrentActiveRegion() const { return m_currentActiveRegion; }
    void setCurrentActiveRegion(int region) { m_currentActiveRegion = region; }
    bool getHighlightLimitBoxPoints() const { return m_highlightLimitBoxPoints; }
    void setHighlightLimitBoxPoints(bool on) { m_highlightLimitBoxPoints = on; }
    bool getShowGrid() const { return m_showGrid; }
    void setShowGrid(bool on) { m_showGrid = on; }
    bool getDrawDebug() const { return m_drawDebug; }
    void setDrawDebug(bool on) { m_drawDebug = on; }
    int getMeshRenderType() const { return m_meshRenderType; }
    void setMeshRenderType(int type) { m_meshRenderType = type; }
    int getShadingModel() const { return m_shadingModel; }
    void setShadingModel(int model) { m_shadingModel = model; }
    const VqVector3T<float>& getHighLightLimitBoxPointColor() const { return m_limitBoxPointColor; }
    void setHighLightLimitBoxPointColor(const VqVector3T<float>& color) { m_limitBoxPointColor = color; }
    /// The background; it starts as the engine state's.
    const ViewportColor& getColor() const { return m_color; }
    void setColor(const ViewportColor& color) { m_color = color; }
    /// Colours newly loaded points by segment, whatever the display type.
    bool testGetShowSegment() const { return m_showSegment; }
    void testSetShowSegment(bool on) { m_showSegment = on; }
    int getFilterFlags() const { return m_filterFlags; }
    void setFilterFlags(int flags) { m_filterFlags = flags; }
    void addFilterFlag(int flags) { m_filterFlags |= flags; }
    void removeFilterFlag(int flags) { m_filterFlags &= ~flags; }
    /// Whether every bit of `flags` is set.
    bool hasFilterFlag(int flags) const { return (m_filterFlags & flags) == flags; }

    // Lighting; the second set, and the settings after it, describe a transition between two looks

    bool getLightingEnabled() const { return m_lightingEnabled; }
    void setLightingEnabled(bool on) { m_lightingEnabled = on; }
    bool getDoubleSidedLighting() const { return m_doubleSidedLighting; }
    void setDoubleSidedLighting(bool on) { m_doubleSidedLighting = on; }
    bool getEdgeLighting() const { return m_edgeLighting; }
    void setEdgeLighting(bool on) { m_edgeLighting = on; }
    int getEdgeLightingMode() const { return m_edgeLightingMode; }
    void setEdgeLightingMode(int mode) { m_edgeLightingMode = mode; }
    bool getLightingEnabled2() const { return m_lightingEnabled2; }
    void setLightingEnabled2(bool on) { m_lightingEnabled2 = on; }
    bool getDoubleSidedLighting2() const { return m_doubleSidedLighting2; }
    void setDoubleSidedLighting2(bool on) { m_doubleSidedLighting2 = on; }
    bool getEdgeLighting2() const { return m_edgeLighting2; }
    void setEdgeLighting2(bool on) { m_edgeLighting2 = on; }
    int getEdgeLightingMode2() const { return m_edgeLightingMode2; }
    void setEdgeLightingMode2(int mode) { m_edgeLightingMode2 = mode; }
    int getTransitionMode4VS() const { return m_transitionMode4VS; }
    void setTransitionMode4VS(int mode) { m_transitionMode4VS = mode; }
    float getInterpFactor4VS() const { return m_interpFactor4VS; }
    void setInterpFactor4VS(float factor) { m_interpFactor4VS = factor; }
    /// 0 for none, else 10000 x the first colour mode + 1000 x the second + the weight of the second (0 to 999).
    int getColorDisplayType4VSTransition() const { return m_colorDisplayType4VSTransition; }
    void setColorDisplayType4VSTransition(int code) { m_colorDisplayType4VSTransition = code; }

protected:
    virtual bool createDeferredRenderTarget();
    virtual bool createNodeIndexRenderTarget();
    virtual bool createSelectionRenderTarget();
    virtual bool updateDeferredRenderTarget();
    virtual bool updateNodeIndexRenderTarget();
    virtual bool updateSelectionRenderTarget();
    /// Releases the targets.
    void clear();

    std::unique_ptr<alCamera> m_camera;
    std::unique_ptr<alRenderTarget> m_deferredTarget;
    std::unique_ptr<alRenderTarget> m_nodeIndexTarget;
    std::unique_ptr<alRenderTarget> m_selectionTarget;

private:
    alHardwareRenderer* renderer() const;
    template <class Setting, class T>
    void changeDisplaySetting(Setting& setting, T value);
    bool has(Flag flag) const { return (m_flags & flag) != 0; }
    /// Takes a positive size, and answers whether the targets have it.
    bool moveAndResize(int x, int y, int width, int height);
    void makeCameraCurrent();
    void loadCameraMatrices();

    VqEngineState* m_state;
    std::wstring m_name;
    int m_flags;
    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
    int m_savedCameraWidth = 0;
    int m_savedCameraHeight = 0;
    alImage m_nodeIndexImage;
    alImage m_selectionImage;
    float m_feedbackScale = 0.75f;
    float m_appliedFeedbackScale = m_feedbackScale;
    bool m_allInitialized = false;
    bool m_targetsOutOfDate = false;
    bool m_clearDeferredTarget = true;

    std::atomic<int> m_pointCloudDisplayType = DisplayRgb; ///< The loading worker reads this and `m_showSegment`.
    float m_pointSize = 2.0f;
    bool m_showScanLocations = false;
    VqVector3T<float> m_limitBoxPointColor{1.0f, 0.0f, 0.0f};
    ViewportColor m_color;
    std::atomic<bool> m_showSegment = false;
    int m_filterFlags = 0;
    int m_maxDisplayPointsAdaptive = 2'000'000;
    int m_maxDisplayPointsStatic = 50'000'000;
    float m_densitySize = 100.0f;
    bool m_usePointCloudDegradation = false;
    bool m_showLidarClassification = false;
    bool m_showLayerColors = true;
    bool m_showRegions = false;
    int m_currentActiveRegion = -1;
    bool m_highlightLimitBoxPoints = false;
    bool m_showGrid = true;
    bool m_drawDebug = false;
    int m_meshRenderType = 0;
    int m_shadingModel = 1;
    bool m_lightingEnabled = true;
    bool m_doubleSidedLighting = false;
    bool m_edgeLighting = false;
    int m_edgeLightingMode = 1;
    bool m_lightingEnabled2 = false;
    bool m_doubleSidedLighting2 = false;
    bool m_edgeLighting2 = false;
    int m_edgeLightingMode2 = 0;
    int m_transitionMode4VS = 0;
    float m_interpFactor4VS = 0.0f;
    int m_colorDisplayType4VSTransition = 0;
};

} // namespace Calvenor::Vistrane::Engine
