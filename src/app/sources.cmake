target_sources(tockbell_core PRIVATE
    app/mdlmain.cpp
    app/program.cpp
    app/stylexp.cpp
)
target_compile_definitions(tockbell_core PRIVATE TOCKBELL_VERSION_TEXT="${PROJECT_VERSION}")
