# Sources are sorted into the layer libraries by their folder, so a new component needs no CMake edit:
# drop its files into the folder that names it. Views (`*_view.*`, `*_dialog.*`, `*_widget.*`, and the
# folder views/ with the frame driver) go to vyn_views, the one library besides the executable that links
# QtWidgets.

set(VYN_CORE_DIRS observable eval data helper)
set(VYN_RUNTIME_DIRS system application store config user token crypto event template navigation log
    postmaster janitor mirror phrase platform models hive page404 dialog theme sound launcher)
set(VYN_APP_DIRS splash shell)
# Element folders of the forms, collections, panels, text/media and chart/map subsystems.
set(VYN_ELEMENT_DIRS form input select typeahead checkbox radio options switch slider datepicker button
    filepicker editor scribble field table grid list treeview pager tabview menu modal drawer tooltip popover
    splitview scroller scrollshadow scrollbar busy breadcrumb gesture draggable droppable link text span
    icon image html iframe animation chart map camera video)

# Gives the layer (core, layout, framework, runtime, datasources, elements, views, webengine, app) of a path
# relative to src/ or tests/.
function(vyn_layer_of relpath out)
    string(REPLACE "/" ";" parts "${relpath}")
    list(GET parts 0 top)
    get_filename_component(name "${relpath}" NAME_WE)
    list(LENGTH parts depth)
    set(sub "")
    if(depth GREATER 2)
        list(GET parts 1 sub)
    endif()
    if(name MATCHES "^web_engine")
        # The web engine is heavy: only the program and its one smoke test link it.
        set(layer webengine)
    elseif(name MATCHES "(_view|_dialog|_widget)(_test)?$" OR name STREQUAL "views" OR top STREQUAL "views"
       OR relpath MATCHES "[.]qrc$")
        set(layer views)
    elseif(top IN_LIST VYN_CORE_DIRS)
        set(layer core)
    elseif(top STREQUAL "layout")
        set(layer layout)
    elseif(relpath MATCHES "^datasources/http/http_client[.]")
        # The HTTP client is shared: the runtime fetches templates and sends queued posts with it.
        set(layer runtime)
    elseif(top STREQUAL "datasources")
        set(layer datasources)
    elseif(top IN_LIST VYN_RUNTIME_DIRS)
        set(layer runtime)
    elseif(top STREQUAL "widgets" AND sub IN_LIST VYN_ELEMENT_DIRS)
        set(layer elements)
    elseif(top STREQUAL "widgets")
        set(layer framework)
    elseif(top IN_LIST VYN_APP_DIRS OR relpath STREQUAL "main.cpp")
        set(layer app)
    elseif(top STREQUAL "support")
        set(layer support)
    else()
        set(layer runtime)
    endif()
    set(${out} ${layer} PARENT_SCOPE)
endfunction()

# Libraries lowest first; each links the one before it.
set(VYN_LAYERS core layout framework runtime datasources elements views)
