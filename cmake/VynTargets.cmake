# Which layer a source file belongs to, decided by its folder alone. The build (src/CMakeLists.txt) sorts the
# sources into the layer libraries with it, and the layering check (VynCheckLayers.cmake) holds every
# include to it, so a new component needs no CMake edit: its folder names its layer. Views (`*_view.*`,
# `*_dialog.*`, `*_widget.*`, and the folder views/ with the frame driver) go to vyn_views, the one library
# besides the executable that links QtWidgets.

set(VYN_CORE_DIRS observable eval data helper)
set(VYN_RUNTIME_DIRS system application store config user token crypto event template navigation log
    postmaster janitor mirror phrase platform models hive page404 dialog theme sound launcher http)
set(VYN_APP_DIRS splash shell)
# Element folders of the forms, collections, panels, text/media and chart/map subsystems.
set(VYN_ELEMENT_DIRS form input select typeahead checkbox radio options switch slider datepicker button
    filepicker editor scribble field table grid list treeview pager tabview menu modal drawer tooltip popover
    splitview scroller scrollshadow scrollbar busy breadcrumb gesture draggable droppable link text span
    icon image html iframe animation chart map camera video)

# The layer libraries, lowest first; each links the one before it (the layout core links nothing). The web
# engine and the device back ends (above the views) and the program come after them.
set(VYN_LAYERS core layout framework runtime datasources elements views)

# Gives the layer (core, layout, framework, runtime, datasources, elements, views, webengine, devices,
# network, app, tools)
# of a path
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
    elseif(name MATCHES "_tool$")
        # Programs of their own that the libraries start (the barcode reader).
        set(layer tools)
    elseif(name MATCHES "^device_module")
        # The media, Bluetooth and positioning back ends: a library loaded on their first use.
        set(layer devices)
    elseif(name MATCHES "^network_module")
        # The HTTP, WebSocket and network-state back ends: a library loaded on their first use.
        set(layer network)
    elseif(name MATCHES "(_view|_dialog|_widget)(_test)?$" OR name STREQUAL "views" OR top STREQUAL "views"
       OR relpath MATCHES "[.]qrc$")
        set(layer views)
    elseif(top IN_LIST VYN_CORE_DIRS)
        set(layer core)
    elseif(top STREQUAL "layout")
        set(layer layout)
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

# Gives the layers whose headers a file of `layer` may include: its own and those it links.
function(vyn_layers_visible_from layer out)
    if(layer STREQUAL "core" OR layer STREQUAL "layout")
        set(${out} ${layer} PARENT_SCOPE)
        return()
    endif()
    set(visible "")
    foreach(candidate IN LISTS VYN_LAYERS ITEMS webengine devices network app)
        list(APPEND visible ${candidate})
        if(candidate STREQUAL layer)
            break()
        endif()
    endforeach()
    set(${out} ${visible} PARENT_SCOPE)
endfunction()
